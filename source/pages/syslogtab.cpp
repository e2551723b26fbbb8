/*
 * Keeps syslog messages in m_rows and shows the filtered ones in a list. OnResult stores a message
 * and queues at most one ShowNewMessages, which runs the waiting messages through the search
 * panel's rules and then updates the list's row count. The list reads its cells back through
 * GetItemText and GetItemColumnImage, so the count has to be updated after the visible rows
 * change; filtering, clearing and sorting all finish with that step.
 */
#include "pages/syslogtab.h"

#include "pages/syslognames.h"
#include "pages/smallicons.h"
#include "session/commandresult.h"
#include "ui/logctrl.h"
#include "ui/searchpanel.h"

#include <wx/intl.h>
#include <wx/sizer.h>

namespace
{
// wxTRANSLATE only marks a title for the catalog; the constructor looks up the translation when
// the page is built.
const CListColumn kColumns[CSysLogNames::COLUMN_COUNT] = {
    {1, 0, wxTRANSLATE("Priority")}, {0, 1, wxTRANSLATE("Receive Time")}, {0, 2, wxTRANSLATE("Event Time")},
    {0, 3, wxTRANSLATE("From")},     {0, 4, wxTRANSLATE("Tag")},          {1, 5, wxTRANSLATE("Facility")},
    {0, 6, wxTRANSLATE("Event")},
};
// Same order as kColumns: index 6, the Event column, gets 220.
const int kWidths[CSysLogNames::COLUMN_COUNT] = {110, 110, 110, 100, 80, 60, 220};
} // namespace

CSysLogTab::CSysLogTab(wxWindow* parent, CPropertyStorage* storage, const wxString& imagesDir, size_t limit)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, wxS("panel")),
      CSearchImpl<CSysLogTab>(this), m_rows(limit), m_images(16, 16, true)
{
    wxBoxSizer* top = new wxBoxSizer(wxVERTICAL);
    m_searchPanel = new CSearchPanel(this, this, storage);
    top->Add(m_searchPanel, 0, wxEXPAND);
    m_list = new CLogCtrl<CSysLogTab>(this, ID_LIST, wxDefaultSize);
    SetList(m_list, ID_LIST);
    top->Add(m_list, 1, wxEXPAND);
    SetSizer(top);

    for (int c = 0; c < CSysLogNames::COLUMN_COUNT; ++c)
        m_list->InsertColumn(kColumns[c].m_position, wxGetTranslation(kColumns[c].m_title), wxLIST_FORMAT_LEFT);
    for (int c = 0; c < CSysLogNames::COLUMN_COUNT; ++c)
        m_list->SetColumnWidth(c, kWidths[c]);

    AddSmallIcons(m_images, imagesDir,
                  {"emergency.png", "alert.png", "critical.png", "error.png", "warning.png", "notice.png",
                   "informational.png", "debug.png"});
    // SetImageList leaves ownership with the caller, so the one member list can serve both kinds.
    m_list->SetImageList(&m_images, wxIMAGE_LIST_SMALL);
    m_list->SetImageList(&m_images, wxIMAGE_LIST_STATE);
    m_list->Bind(wxEVT_LIST_COL_CLICK, &CSysLogTab::OnColumnClick, this);
}

wxString CSysLogTab::GetItemText(long row, long column) const
{
    const CSysLogRecord* record = m_rows.GetVisible(row);
    return record ? CSysLogNames::CellText(*record, static_cast<int>(column)) : wxString();
}

int CSysLogTab::GetItemColumnImage(long row, long column) const
{
    // A null record (row past the end) and columns other than 0 give -1, no picture.
    const CSysLogRecord* record = m_rows.GetVisible(row);
    if (!record || column != 0)
        return -1;
    return CSysLogNames::SeverityImage(record->m_severity, m_images.GetImageCount());
}

void CSysLogTab::GetColumns(const CListColumn*& columns, int& count) const
{
    columns = kColumns;
    count = CSysLogNames::COLUMN_COUNT;
}

void CSysLogTab::ApplyFilter()
{
    m_rows.Refilter();
    ShowNewMessages();
}

void CSysLogTab::OnResult(const CCommandResult& result)
{
    m_rows.Add(result.m_sysLog);
    // One update of the list for all messages of the window's pass.
    if (!m_refreshPending)
    {
        // Stays set until the queued call runs: 50 messages arriving before that make 50 Adds but
        // one update.
        m_refreshPending = true;
        CallAfter([this] { ShowNewMessages(); });
    }
}

void CSysLogTab::ShowNewMessages()
{
    // Reset ahead of the try block, so the next message can queue an update even if this one
    // throws.
    m_refreshPending = false;
    try
    {
        // Update may move or drop rows, so a remembered hit row could end up on another message.
        ClearHit();
        m_searchPanel->SetLastHit(-1);
        const CFilterMatcher& filter = m_searchPanel->GetFilter();
        // A message must satisfy the rule of every column that has one; with no rules it passes.
        m_rows.Update([&filter](const CSysLogRecord& record) {
            // Only the columns with a rule are formatted.
            for (const CListColumn& column : kColumns)
                if (filter.HasRule(column.m_position) &&
                    !filter.Accepts(column.m_position, CSysLogNames::CellText(record, column.m_position)))
                    return false;
            return true;
        });
        m_list->UpdateItemCount();
        ++m_updates;
    }
    catch (...)
    {
    }
}

wxString CSysLogTab::GetText()
{
    wxString text;
    for (size_t i = 0; i < m_rows.GetVisibleCount(); ++i)
    {
        text += m_rows.GetVisible(static_cast<long>(i))->m_rawText;
        text += wxS("\n");
    }
    return text;
}

void CSysLogTab::Clear()
{
    m_rows.Clear();
    ShowNewMessages();
    wxPanel::Refresh(true);
}

void CSysLogTab::SortByColumn(int column)
{
    // The direction flips on each call, even for a new column: from the initial receive time
    // ascending, column 3 sorts by sender descending.
    m_rows.SetSort(column, !m_rows.IsAscending());
    m_rows.Sort();
    m_list->UpdateItemCount();
}

void CSysLogTab::OnColumnClick(wxListEvent& event)
{
    SortByColumn(event.GetColumn());
}
