/*
 * Shows the stations of the access point in a list with security tips below, both built from the
 * same XML result. OnResult refreshes the tips, reads the stations and, while reading, reports
 * each MAC to the observer of the ARP table task, so that page can mark the client as wireless.
 * RefreshList then filters, sorts and redraws; the list fetches texts and pictures back through
 * the GetItem methods. The sort column belongs to the page, but the direction is static and shared
 * by all pages of this class.
 */
#include "pages/wirelesstab.h"

#include "core/propertystorage.h"
#include "logic/guilogic.h"
#include "logic/pollingtask.h"
#include "session/commandcode.h"
#include "session/commandresult.h"
#include "ui/pagechangekeys.h"
#include "ui/searchpanel.h"

#include <wx/filename.h>
#include <wx/html/htmlwin.h>
#include <wx/imaglist.h>
#include <wx/intl.h>
#include <wx/sizer.h>

// Outlives any single page: a new page starts at column 1 again but with the direction last
// chosen.
bool CWirelessTab::s_ascending = true;

namespace
{
// (wide enough for a whole MAC address and the titles)
const int kColumnWidths[CWirelessStations::COLUMNS] = {130, 140, 120, 120, 130, 130, 200};
} // namespace

CWirelessTab::CWirelessTab(wxWindow* parent, CGUILogic& logic, CPropertyStorage& storage, const wxString& imagesDir)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, wxS("panel")),
      CSearchImpl<CWirelessTab>(this), m_logic(logic), m_storage(storage), m_imagesDir(imagesDir)
{
    wxBoxSizer* top = new wxBoxSizer(wxVERTICAL);
    m_searchPanel = new CSearchPanel(this, this, &storage);
    top->Add(m_searchPanel, 0, wxEXPAND);
    m_list = new CLogCtrl<CWirelessTab>(this, ID_LIST, wxDefaultSize);
    SetList(m_list, ID_LIST);
    for (int c = 0; c < CWirelessStations::COLUMNS; ++c)
        m_list->InsertColumn(CWirelessStations::kColumns[c].m_position,
                             wxGetTranslation(CWirelessStations::kColumns[c].m_title), wxLIST_FORMAT_LEFT,
                             kColumnWidths[c]);
    top->Add(m_list, 1, wxEXPAND);
    m_tipsView = new wxHtmlWindow(this, ID_TIPS, wxDefaultPosition, wxSize(200, 100), wxHW_SCROLLBAR_AUTO,
                                  wxS("htmlWindow"));
    top->Add(m_tipsView, 0, wxEXPAND);
    SetSizer(top);
    // Gives the tips view its first content and visibility before a result arrives. It needs
    // m_tipsView and the sizer, since BuildTips ends with Layout.
    BuildTips(std::string());

    wxImageList* images = new wxImageList(16, 16, true);
    const char* const names[] = {"wf_00.png", "wf_00_24.png", "wf_25_49.png", "wf_50_74.png", "wf_75_100.png"};
    // A picture that does not load is not added, and its slot stays -1. Add returns the real
    // index, so the others still match: without wf_00_24.png the slots become 0, -1, 1, 2, 3.
    for (int i = 0; i < 5; ++i)
    {
        const wxString path = m_imagesDir + names[i];
        wxImage image;
        if (wxFileExists(path) && image.LoadFile(path, wxBITMAP_TYPE_PNG))
            m_signalImages[i] = images->Add(wxBitmap(image.Rescale(16, 16)));
    }
    // The control owns the list through this call; the state list below only borrows the same
    // pointer.
    m_list->AssignImageList(images, wxIMAGE_LIST_SMALL);
    m_list->SetImageList(images, wxIMAGE_LIST_STATE);
    m_list->Bind(wxEVT_LIST_COL_CLICK, &CWirelessTab::OnColumnClick, this, ID_LIST);
    PassPageChangeKeysToParent(this);
}

void CWirelessTab::BuildTips(const std::string& xml)
{
    m_tips.Build(xml, m_imagesDir);
    m_tipsView->SetPage(m_tips.GetPage());
    m_tipsView->Show(m_tips.IsShown());
    // Showing or hiding the tips changes the room left for the station list, so the sizer has to
    // run again.
    Layout();
}

void CWirelessTab::OnResult(const CCommandResult& result)
{
    BuildTips(result.m_xml);
    // An empty document still rebuilds the tips but keeps the stations of the last result.
    if (result.m_xml.empty())
        return;
    m_stations.Clear();
    CPollingTask task;
    // Without an ARP table task there is no one to tell, and the stations are read without
    // marking.
    IGUIBind* access = m_logic.FindTaskByCode(CMD_ARP_TABLE, task) ? task.m_observer : nullptr;
    m_stations.Assign(CWirelessStations::Read(result.m_xml, [access](const std::string& mac) {
        if (!access)
            return;
        // The MAC travels as an ordinary command result, so this page needs no knowledge of the
        // receiver's class. The call is made directly, once per station, before this page's own
        // list is refreshed.
        CCommandResult mark(CMD_WIRELESS_CLIENT, 0);
        mark.m_text = mac;
        access->OnResult(mark);
    }));
    RefreshList();
}

void CWirelessTab::OnReset()
{
    // Only the stations go; the tips stay until the next result.
    m_stations.Clear();
    RefreshList();
}

void CWirelessTab::RefreshList()
{
    try
    {
        ClearHit();
        m_searchPanel->SetLastHit(-1);
        m_stations.Filter([this](const CListColumn& column, const wxString& cell) {
            return m_searchPanel->FilterAccepts(column, cell);
        });
        m_stations.Sort(m_sortColumn, s_ascending);
        m_list->UpdateItemCount();
        // The number of rows may be unchanged while their texts differ, so the whole list is
        // repainted.
        m_list->Refresh(true);
    }
    catch (...)
    {
    }
}

void CWirelessTab::OnColumnClick(wxListEvent& event)
{
    // The direction flips even when another column is clicked. Sorting leaves the set of visible
    // rows alone, so no new filtering is needed.
    s_ascending = !s_ascending;
    m_sortColumn = event.GetColumn();
    m_stations.Sort(m_sortColumn, s_ascending);
    m_list->UpdateItemCount();
}

void CWirelessTab::GetColumns(const CListColumn*& columns, int& count) const
{
    columns = CWirelessStations::kColumns;
    count = CWirelessStations::COLUMNS;
}

wxString CWirelessTab::GetStatusReport()
{
    // The option defaults to false, which gives an empty report.
    if (!m_storage.GetBool("applog_wrlss_enbl", false))
        return wxString();
    return m_stations.StatusReport();
}

wxString CWirelessTab::GetItemText(long row, long column) const
{
    const CWirelessStation* s = m_stations.GetVisible(row);
    return s ? CWirelessStations::CellText(*s, static_cast<int>(column)) : wxString();
}

int CWirelessTab::GetItemImage(long, int) const
{
    return -1;
}

int CWirelessTab::GetItemColumnImage(long row, long column) const
{
    const CWirelessStation* s = m_stations.GetVisible(row);
    if (!s || column != 0)
        return -1;
    // SignalImage gives a class from 0 to 4, which m_signalImages turns into an image list index,
    // or -1 if that picture did not load.
    return m_signalImages[CWirelessStations::SignalImage(s->m_signal)];
}
