#pragma once

#include "core/filter.h"

#include <wx/dialog.h>

#include <functional>
#include <vector>

class CListColumn;
class ISearchProvider;
class wxButton;
class wxComboBox;
class wxGridBagSizer;
class wxTextCtrl;

// The "Filter configuration" dialog: adds, removes and edits the named filters of a
// list page, one rule per column. It edits the caller's copy of the filters; built-in
// filters are kept in it but never listed.
class CFilterManager : public wxDialog
{
public:
    enum
    {
        ID_FILTER_ADD = 13100,
        ID_FILTER_REMOVE = 13101,
        ID_FILTER_NAME = 13102,
        ID_RULE_FIRST = 15000,
        ID_VALUE_FIRST = 15100,
        // rows the id ranges have room for
        MAX_RULE_ROWS = 11
    };

    // The dialogs it opens; tests answer them instead of a user.
    struct Dialogs
    {
        std::function<int(const wxString& text, const wxString& caption, long style)> message;
        // A line of text; empty when cancelled.
        std::function<wxString(const wxString& message, const wxString& caption)> prompt;
    };

    CFilterManager(wxWindow* parent, ISearchProvider* provider, std::vector<CFilter>* filters);

    // A hook left empty keeps the dialog's own.
    void SetDialogs(const Dialogs& dialogs);
    // The filter the rows show; null when none is.
    CFilter* GetShownFilter();
    int GetRuleRowCount() const { return static_cast<int>(m_rules.size()); }

    // The rule selector's texts, in their order, with their codes.
    static const struct RuleChoice
    {
        const char* text;
        int code;
    } kRuleChoices[8];

private:
    void AddRuleRow(wxWindow* parent, wxGridBagSizer* grid, int row);
    // Shows the filter the name combo selects (or disables the rows).
    void ShowFilter();
    void EnableRows(bool on);
    // The shown filter's rule for the row's column, or a new "Any" one.
    CFilterRule CurrentRule(const CFilter& filter, int row) const;
    static void StoreRule(CFilter& filter, const CFilterRule& rule);
    void StoreRowValue(int row);

    void OnAdd(wxCommandEvent& event);
    void OnRemove(wxCommandEvent& event);
    void OnFilterSelected(wxCommandEvent& event);
    void OnRuleChanged(wxCommandEvent& event);
    void OnValueChanged(wxCommandEvent& event);

    ISearchProvider* m_provider;
    std::vector<CFilter>* m_filters;
    const CListColumn* m_columns = nullptr;
    int m_columnCount = 0;
    wxButton* m_remove = nullptr;
    wxButton* m_add = nullptr;
    wxComboBox* m_name = nullptr;
    std::vector<wxComboBox*> m_rules;
    std::vector<wxTextCtrl*> m_values;
    // whether the rows show a filter (the one the name combo selects)
    bool m_filterShown = false;
    Dialogs m_dialogs;

    wxDECLARE_EVENT_TABLE();
};
