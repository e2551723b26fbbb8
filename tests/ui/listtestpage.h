/*
 * Gives list tests a page whose rows, filter and sort order they can drive and inspect. New rows
 * and a changed filter both lead to Rebuild(), which filters, sorts and then gives the list its
 * new count; a column click only sorts again. The list fetches its texts from the page by visible
 * row and column, so the count has to be updated after the rows change. Public counters and the
 * record of dropped texts show a test what the page was asked to do.
 */
#pragma once

// A small list page standing in for the real ones: four columns, rows kept as all rows
// and a visible copy (filtered through its search bar, sorted by the clicked column),
// shown by CLogCtrl with the search bar above.

#include "core/listrows.h"
#include "core/textutils.h"
#include "ui/listcolumn.h"
#include "ui/logctrl.h"
#include "ui/searchimpl.h"
#include "ui/searchpanel.h"

#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include <array>
#include <vector>

struct CTestRow
{
    // The cell at index c belongs to kColumns[c]; showing, filtering and sorting all rely on this.
    std::array<wxString, 4> cells;
};

class CTestListPage : public wxPanel, public CSearchImpl<CTestListPage>
{
public:
    struct Options
    {
        int listId = 8000;
        int setId = 1;
        bool search = true;
        bool filters = true;
        // At most 4, since it bounds the loops that index kColumns and the cells.
        int columns = 4;
    };

    CTestListPage(wxWindow* parent, CPropertyStorage* storage, const Options& options)
        : wxPanel(parent), CSearchImpl<CTestListPage>(this), m_options(options)
    {
        wxBoxSizer* top = new wxBoxSizer(wxVERTICAL);
        if (options.search)
        {
            m_searchPanel = new CSearchPanel(this, this, storage);
            top->Add(m_searchPanel, 0, wxEXPAND);
        }
        m_list = new CLogCtrl<CTestListPage>(this, options.listId, wxSize(400, 200));
        SetList(m_list, options.listId);
        for (int c = 0; c < options.columns; ++c)
            m_list->AppendColumn(kColumns[c].m_title, wxLIST_FORMAT_LEFT, 110);
        top->Add(m_list, 1, wxEXPAND);
        SetSizer(top);
        m_list->Bind(wxEVT_LIST_COL_CLICK, &CTestListPage::OnColumnClick, this);
    }

    // CLogCtrl<CTestListPage>
    wxString GetItemText(long row, long column) const
    {
        // a real page would read past its rows here
        if (row < 0 || static_cast<size_t>(row) >= m_rows.GetVisibleCount())
            ++askedPastTheRows;
        // A row outside the visible ones is counted above and, if it yields null, shown as an
        // empty text.
        const CTestRow* r = m_rows.GetVisible(row);
        return r && column >= 0 && column < 4 ? r->cells[static_cast<size_t>(column)] : wxString();
    }
    virtual int GetItemImage(long, int) const { return -1; }
    int GetItemColumnImage(long, long) const { return -1; }
    size_t GetVisibleRowCount() const { return m_rows.GetVisibleCount(); }
    bool OnTextDropped(const wxString& text)
    {
        dropped.push_back(text);
        return acceptDrops;
    }

    // ISearchProvider
    void GetColumns(const CListColumn*& columns, int& count) const override
    {
        columns = kColumns;
        count = m_options.columns;
    }
    int GetFilterSetId() const override { return m_options.setId; }
    void ApplyFilter() override
    {
        ++applied;
        Rebuild();
    }
    bool HasFilter() const override { return m_options.filters; }

    // New rows: filtered, sorted and shown.
    void SetRows(std::vector<CTestRow> rows)
    {
        m_rows.Assign(std::move(rows));
        Rebuild();
    }
    void Rebuild()
    {
        // A hit refers to a row position, which may mean another row after filtering, so it is
        // forgotten first.
        ClearHit();
        if (m_searchPanel)
            m_searchPanel->SetLastHit(-1);
        // A row must be accepted in each column and is dropped at the first refusal. Without a
        // search bar every row stays.
        m_rows.Filter([this](const CTestRow& r) {
            for (int c = 0; c < m_options.columns; ++c)
                if (m_searchPanel && !m_searchPanel->FilterAccepts(kColumns[c], r.cells[static_cast<size_t>(c)]))
                    return false;
            return true;
        });
        Sort();
        m_list->UpdateItemCount();
    }
    // Column 1 holds addresses, sorted as numbers; the others as text.
    void Sort()
    {
        // Until a column is clicked the rows keep the order the filter leaves them in.
        if (m_sortColumn < 0)
            return;
        // As text, an address ending in 10 would come before one ending in 9.
        if (m_sortColumn == 1)
            m_rows.SortByNumber([](const CTestRow& r) { return DottedAddressValue(r.cells[1]); }, m_descending);
        else
            m_rows.SortByText([this](const CTestRow& r) -> const wxString& { return r.cells[static_cast<size_t>(m_sortColumn)]; },
                              m_descending);
    }
    void OnColumnClick(wxListEvent& event)
    {
        // Flips on every click, even on another column, and starts as false, so the first click
        // sorts in descending order.
        m_descending = !m_descending;
        m_sortColumn = event.GetColumn();
        Sort();
        m_list->UpdateItemCount();
    }
    // The rows changed without telling the list (as between a change and the next count).
    CListRows<CTestRow>& Rows() { return m_rows; }

    CLogCtrl<CTestListPage>* GetList() const { return m_list; }
    CSearchPanel* GetSearchPanel() const { return m_searchPanel; }
    int GetSortColumn() const { return m_sortColumn; }

    static const CListColumn kColumns[4];
    std::vector<wxString> dropped;
    bool acceptDrops = true;
    int applied = 0;
    // Mutable because GetItemText() is const and still has to count.
    mutable int askedPastTheRows = 0;

private:
    Options m_options;
    CSearchPanel* m_searchPanel = nullptr;
    CLogCtrl<CTestListPage>* m_list = nullptr;
    CListRows<CTestRow> m_rows;
    int m_sortColumn = -1;
    bool m_descending = false;
};

// Inline, so several test sources can include this header without defining the array twice.
inline const CListColumn CTestListPage::kColumns[4] = {
    {0, 0, wxS("Protocol")}, {1, 1, wxS("Address")}, {0, 2, wxS("Port")}, {0, 3, wxS("State")}};
