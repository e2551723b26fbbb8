#pragma once

#include "core/filter.h"
#include "core/filtermatcher.h"
#include "ui/filtermanager.h"
#include "ui/listcolumn.h"

#include <wx/panel.h>

#include <functional>
#include <vector>

class CPropertyStorage;
class ISearchProvider;
class wxButton;
class wxComboBox;

// The search bar above a list page: finds the next row that matches a text (wildcard
// mask or substring) with a history of searched texts and, for pages with filters,
// selects the page's named filter and opens the "Filter configuration" dialog. The
// filters are stored as the page's filter set in the settings store.
class CSearchPanel : public wxPanel
{
public:
    enum
    {
        ID_SEARCH_TEXT = 13000,
        ID_SEARCH_COLUMN = 13001,
        ID_SEARCH = 13002,
        ID_SEARCH_NEXT = 13003,
        ID_SEARCH_CLEAR = 13004,
        ID_FILTER = 13005,
        ID_FILTER_SELECT = 13006
    };

    // The dialogs the bar opens; tests answer them instead of a user.
    struct Dialogs
    {
        // (given to the filter dialog too)
        std::function<int(const wxString& text, const wxString& caption, long style)> message;
        // The filter dialog's name prompt.
        std::function<wxString(const wxString& message, const wxString& caption)> prompt;
        // Runs the filter dialog modally and gives its return code.
        std::function<int(CFilterManager& dialog)> filterManager;
    };

    // storage: the settings store the filters are kept in (null: none).
    CSearchPanel(wxWindow* parent, ISearchProvider* provider, CPropertyStorage* storage);

    // A hook left empty keeps the bar's own dialog.
    void SetDialogs(const Dialogs& dialogs);

    // Whether the cell at the column's position passes the selected filter.
    bool FilterAccepts(const CListColumn& column, const wxString& cell) const
    {
        return m_matcher.Accepts(column.m_position, cell);
    }
    // The selected filter, made ready for the page's cells.
    const CFilterMatcher& GetFilter() const { return m_matcher; }

    // The value of the selected column: a position, 255 for "All".
    int GetSearchColumn() const;
    int GetLastHit() const { return m_lastHit; }
    void SetLastHit(int row) { m_lastHit = row; }
    const std::vector<CFilter>& GetFilters() const { return m_filters; }

    // Stores the filters; false (after telling the user) when that failed.
    bool SaveFilters();
    // Loads the page's filter set (with the built-in filters) and refills the combo.
    void LoadFilterList();

private:
    void FillColumnCombo();
    // The filter combo from the filters: "Not Filtered", then every name; the filters
    // marked active are selected.
    void FillFilterCombo();
    // The matcher after the selected filter.
    void SelectMatcher();
    void MarkActiveFilter();
    void AddToHistory(const wxString& text);
    void NotFound();

    void OnSearchChanged(wxCommandEvent& event);
    void OnSearch(wxCommandEvent& event);
    void OnNext(wxCommandEvent& event);
    void OnClear(wxCommandEvent& event);
    void OnFilterButton(wxCommandEvent& event);
    void OnFilterSelected(wxCommandEvent& event);

    ISearchProvider* m_provider;
    CPropertyStorage* m_storage;
    wxComboBox* m_find = nullptr;
    wxComboBox* m_column = nullptr;
    wxButton* m_search = nullptr;
    wxButton* m_next = nullptr;
    wxButton* m_clear = nullptr;
    wxButton* m_filterButton = nullptr;
    wxComboBox* m_filterCombo = nullptr;
    int m_lastHit = 0;
    std::vector<CFilter> m_filters;
    CFilterMatcher m_matcher;
    Dialogs m_dialogs;
    // The hooks set for the filter dialog; empty ones leave it its own.
    CFilterManager::Dialogs m_managerDialogs;

    wxDECLARE_EVENT_TABLE();
};
