/*
 * Shows the router's LAN clients in a filtered, sorted list, with editors for the white and black
 * MAC lists below it. Each command result goes through OnResult, which updates m_clients, matches
 * the clients against the stored MAC lists and then rebuilds the visible rows. The MAC lists exist
 * twice: m_macLists is what the panels edit, while the clients are judged by what m_storage holds.
 * The hooks set in the constructor tie the two together by saving edits, applying them to the
 * router logic and syncing the panels.
 */
#include "pages/userstab.h"

#include "core/propertystorage.h"
#include "core/textutils.h"
#include "logic/applogentry.h"
#include "logic/guilogic.h"
#include "pages/persistenlist.h"
#include "session/commandcode.h"
#include "session/commandresult.h"
#include "ui/pagechangekeys.h"
#include "ui/searchpanel.h"

#include <wx/imaglist.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>

namespace
{
const int kColumnWidths[CLanClients::COLUMNS] = {140, 140, 140, 100, 100, 100, 100};
} // namespace

CUsersTab::CUsersTab(wxWindow* parent, CGUILogic& logic, CPropertyStorage& storage, const wxString& imagesDir)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, wxS("panel")),
      CSearchImpl<CUsersTab>(this), m_logic(logic), m_storage(storage)
{
    wxBoxSizer* top = new wxBoxSizer(wxVERTICAL);
    m_searchPanel = new CSearchPanel(this, this, &storage);
    top->Add(m_searchPanel, 0, wxEXPAND);
    m_list = new CLogCtrl<CUsersTab>(this, ID_LIST, wxDefaultSize);
    SetList(m_list, ID_LIST);
    for (int c = 0; c < CLanClients::COLUMNS; ++c)
        m_list->InsertColumn(CLanClients::kColumns[c].m_position, wxGetTranslation(CLanClients::kColumns[c].m_title),
                             wxLIST_FORMAT_LEFT, kColumnWidths[c]);
    top->Add(m_list, 1, wxEXPAND);
    // The White List panel and the Black List panel go here side by side, each
    // stretching with 20 pixels towards the other; the row then stretches too.
    m_macListsRow = new wxBoxSizer(wxHORIZONTAL);
    top->Add(m_macListsRow, 1, wxEXPAND | wxALL, 10);
    SetSizer(top);

    // The hooks are set before the panels are made and the lists loaded, so that they are in place
    // for whatever those steps trigger.
    CMACListPair::Hooks& hooks = m_macLists.GetHooks();
    // A failed save is swallowed here, so it does not reach the code that called the hook.
    hooks.save = [this](const CMACList& list) {
        try
        {
            m_storage.SaveMacList(list);
        }
        catch (...)
        {
        }
    };
    hooks.apply = [this] { m_logic.ApplyMacAccessList(true); };
    hooks.error = [](const wxString& text, const wxString& caption) {
        wxMessageBox(text, caption, wxOK | wxICON_EXCLAMATION);
    };
    // GetMacPanel returns null until the loop below has stored the panel of that kind, hence the
    // check.
    hooks.changed = [this](int kind) {
        if (CPersistenList* panel = GetMacPanel(kind))
            panel->Sync();
    };
    for (int kind : {CMACListPair::WHITE, CMACListPair::BLACK})
    {
        CPersistenList* panel = new CPersistenList(this, kind, m_macLists);
        // Slot 0 is white and slot 1 black, the same mapping GetMacPanel uses.
        m_macPanels[kind == CMACListPair::BLACK ? 1 : 0] = panel;
        // The right border of the first panel and the left border of the second meet, which leaves
        // 20 + 20 = 40 pixels between them.
        m_macListsRow->Add(panel, 1, wxEXPAND | (kind == CMACListPair::WHITE ? wxRIGHT : wxLEFT), 20);
    }
    CMACList white(CMACList::WHITE_LIST), black(CMACList::BLACK_LIST);
    try
    {
        white = m_storage.LoadMacList(CMACList::WHITE_LIST);
        black = m_storage.LoadMacList(CMACList::BLACK_LIST);
    }
    catch (...)
    {
    }
    m_macLists.Load(white, black);

    wxImageList* images = new wxImageList(16, 16, true);
    // The order fixes the picture indexes 0, 1 and 2. A file that does not load is replaced by a
    // blank bitmap, so spy_access.png remains 2 even when whitelist.png is absent.
    for (const char* name : {"blacklist.png", "whitelist.png", "spy_access.png"})
    {
        wxImage image;
        const wxString path = imagesDir + name;
        if (wxFileExists(path) && image.LoadFile(path, wxBITMAP_TYPE_PNG))
            images->Add(wxBitmap(image.Rescale(16, 16)));
        else
            images->Add(wxBitmap(16, 16));
    }
    // AssignImageList hands ownership to the control and SetImageList does not, so the shared
    // image list is deleted only once.
    m_list->AssignImageList(images, wxIMAGE_LIST_SMALL);
    m_list->SetImageList(images, wxIMAGE_LIST_STATE);
    m_list->Bind(wxEVT_LIST_COL_CLICK, &CUsersTab::OnColumnClick, this, ID_LIST);
    PassPageChangeKeysToParent(this);
}

void CUsersTab::OnResult(const CCommandResult& result)
{
    m_clients.BeginResult();
    // Read once, so that the client update and the MAC list check of one result use the same time.
    const int64_t now = m_logic.GetTime();
    const CLanClients::Logger log = [this](const wxString& text) { m_logic.AddAppLogEntry(CAppLogEntry(text), 0); };
    switch (result.m_code)
    {
    case CMD_ARP_TABLE: m_clients.ApplyArpDocument(result.m_xml, now, log); break;
    case CMD_MAC_FILTER_STATE:
        // Only a value of 0 empties the panels; other values change nothing here.
        if (result.m_value == 0)
            DisableMacLists();
        break;
    // The Wireless page sends this code for each station it reads, with the MAC in m_text.
    case CMD_WIRELESS_CLIENT: m_clients.UpdateClient(wxString(), WidenBytes(result.m_text), true, now, log); break;
    }
    // Runs for every result, also for codes the switch does not handle.
    ApplyMacLists(now);
    RefreshList();
}

void CUsersTab::ApplyMacLists(int64_t now)
{
    // Reads the storage rather than m_macLists, because DisableMacLists may have emptied the
    // latter. If loading the black list throws, the white list already read is still used.
    CMACList white(CMACList::WHITE_LIST), black(CMACList::BLACK_LIST);
    try
    {
        white = m_storage.LoadMacList(CMACList::WHITE_LIST);
        black = m_storage.LoadMacList(CMACList::BLACK_LIST);
    }
    catch (...)
    {
    }
    m_clients.ApplyMacLists(white, black, HourOfWeek(static_cast<std::time_t>(now)));
}

void CUsersTab::DisableMacLists()
{
    m_macLists.Clear();
}

void CUsersTab::RefreshList()
{
    ClearHit();
    m_searchPanel->SetLastHit(-1);
    // Filter first, then sort the rows that are left, and update the count last, when the list can
    // read the finished rows.
    m_clients.Filter(
        [this](const CListColumn& column, const wxString& cell) { return m_searchPanel->FilterAccepts(column, cell); });
    m_clients.Sort(m_sortColumn, m_sortDirection);
    m_list->UpdateItemCount();
}

void CUsersTab::OnColumnClick(wxListEvent& event)
{
    // Flips on every click, whichever column it hits: from the initial column 0 and true, a first
    // click on column 2 sorts that column with false.
    m_sortDirection = !m_sortDirection;
    m_sortColumn = event.GetColumn();
    m_clients.Sort(m_sortColumn, m_sortDirection);
    m_list->UpdateItemCount();
}

void CUsersTab::GetColumns(const CListColumn*& columns, int& count) const
{
    columns = CLanClients::kColumns;
    count = CLanClients::COLUMNS;
}

wxString CUsersTab::GetStatusReport()
{
    // The report is off unless the option is stored as true; an empty string then stands for no
    // report.
    if (!m_storage.GetBool("applog_acc_enbl", false))
        return wxString();
    return m_clients.StatusReport();
}

wxString CUsersTab::GetItemText(long row, long column) const
{
    const CLanClient* c = m_clients.GetVisible(row);
    return c ? CLanClients::CellText(*c, static_cast<int>(column)) : wxString();
}

int CUsersTab::GetItemImage(long, int) const
{
    return -1;
}

int CUsersTab::GetItemColumnImage(long row, long column) const
{
    const CLanClient* c = m_clients.GetVisible(row);
    return c && column == 0 ? CLanClients::AccessImage(*c) : -1;
}
