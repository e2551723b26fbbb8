/*
 * Shows the application log in a modeless window whose list reads its cells from the log's own
 * entries. The constructor registers the window with the logic as the log's viewer, and changes
 * then arrive through OnAppLogChanged, which drops the search hit and refreshes the row count. The
 * link can end from either side: Destroy and the destructor unregister the window, while
 * OnAppLogGone clears the pointers and closes it.
 */
#include "pages/logviewer.h"

#include "logic/guilogic.h"
#include "ui/searchpanel.h"

#include <wx/button.h>
#include <wx/datetime.h>
#include <wx/intl.h>
#include <wx/sizer.h>

#include <algorithm>

namespace
{
const int kColumnWidths[3] = {120, 100, 260};
}

const CListColumn CLogViewer::kColumns[3] = {
    {0, 0, wxTRANSLATE("Time")}, {0, 1, wxTRANSLATE("Source")}, {1, 2, wxTRANSLATE("Event")}};

wxBEGIN_EVENT_TABLE(CLogViewer, wxDialog)
    EVT_LIST_COL_CLICK(CLogViewer::ID_LIST, CLogViewer::OnColumnClick)
    EVT_BUTTON(wxID_OK, CLogViewer::OnCloseButton)
    EVT_BUTTON(wxID_CANCEL, CLogViewer::OnCloseButton)
    EVT_CLOSE(CLogViewer::OnClose)
wxEND_EVENT_TABLE()

CLogViewer::CLogViewer(CGUILogic* logic)
    : wxDialog(nullptr, wxID_ANY, _("Application Log"), wxDefaultPosition, wxSize(600, 600),
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER, wxS("dialog")),
      CLogDataProvider(&logic->GetAppLog().GetEntries()), CSearchImpl<CLogViewer>(this), m_logic(logic)
{
    m_sortColumn = m_logic->GetAppLog().GetSortColumn();
    wxBoxSizer* top = new wxBoxSizer(wxVERTICAL);
    m_searchPanel = new CSearchPanel(this, this, nullptr);
    top->Add(m_searchPanel, 0, wxEXPAND);
    m_list = new CLogCtrl<CLogViewer>(this, ID_LIST, wxDefaultSize);
    SetList(m_list, ID_LIST);
    for (int i = 0; i < 3; ++i)
        m_list->InsertColumn(kColumns[i].m_position, wxGetTranslation(kColumns[i].m_title), wxLIST_FORMAT_LEFT,
                             kColumnWidths[i]);
    // The local "%c" may be longer than the width meant for it: wide enough for a long date.
    const wxString longTime = wxDateTime(28, wxDateTime::Sep, 2026, 23, 58, 58).Format(wxS("%c"));
    // A date text 130 pixels wide gives a column of 146; one of 90 gives 106, so the 120 from the
    // table stays.
    m_list->SetColumnWidth(0, std::max(kColumnWidths[0], m_list->GetTextExtent(longTime).GetWidth() + 16));
    m_list->Bind(wxEVT_SIZE, &CLogViewer::OnListSize, this);
    top->Add(m_list, 1, wxEXPAND | wxLEFT | wxRIGHT, 5);
    m_close = new wxButton(this, wxID_OK, _("Close"));
    top->Add(m_close, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 10);
    SetSizer(top);
    // Escape and the close box press "Close".
    SetEscapeId(wxID_OK);
    Layout();
    m_list->UpdateItemCount();
    // Registration comes last because OnAppLogChanged uses the search panel and the list without a
    // null test.
    m_logic->SetLogViewer(this);
}

CLogViewer::~CLogViewer()
{
    Detach();
}

bool CLogViewer::Destroy()
{
    Detach();
    return wxDialog::Destroy();
}

void CLogViewer::Detach()
{
    // Unregisters only while this window is still the registered view, so a viewer that has taken
    // its place keeps its notifications.
    if (m_logic && m_logic->GetAppLog().GetView() == this)
        m_logic->SetLogViewer(nullptr);
}

void CLogViewer::GetColumns(const CListColumn*& columns, int& count) const
{
    columns = kColumns;
    count = 3;
}

void CLogViewer::OnAppLogChanged()
{
    ClearHit();
    m_searchPanel->SetLastHit(-1);
    m_list->UpdateItemCount();
}

void CLogViewer::OnAppLogGone()
{
    // Both pointers are cleared before the list is refreshed: the row count is then 0, and Detach
    // has nothing left to do when the destructor runs.
    m_logic = nullptr;
    m_entries = nullptr;
    ClearHit();
    m_list->UpdateItemCount();
    wxDialog::Destroy();
}

void CLogViewer::OnColumnClick(wxListEvent& event)
{
    if (!m_logic)
        return;
    CAppLog& log = m_logic->GetAppLog();
    // Every click flips the direction, also when the column changes: after a descending sort by
    // time, a click on Source sorts ascending. The flag has to be set before SortAppLog runs.
    log.SetSortDescending(!log.IsSortDescending());
    m_sortColumn = event.GetColumn();
    m_logic->SortAppLog(m_sortColumn);
    ClearHit();
    m_searchPanel->SetLastHit(-1);
    m_list->UpdateItemCount();
}

void CLogViewer::OnListSize(wxSizeEvent& event)
{
    event.Skip();
    // the event column takes the rest of the width, so the row shading runs to the edge
    const int rest = m_list->GetClientSize().GetWidth() - m_list->GetColumnWidth(0) - m_list->GetColumnWidth(1);
    // With a client width of 600 and columns of 150 and 100, this one gets 350; at 450 only 200
    // would remain, so the minimum of 260 holds.
    m_list->SetColumnWidth(2, std::max(kColumnWidths[2], rest));
}

void CLogViewer::OnCloseButton(wxCommandEvent&)
{
    Destroy();
}

void CLogViewer::OnClose(wxCloseEvent&)
{
    Destroy();
}
