#include "ui/filtermanager.h"

#include "ui/isearchprovider.h"
#include "ui/listcolumn.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/gbsizer.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>

#include <algorithm>

wxBEGIN_EVENT_TABLE(CFilterManager, wxDialog)
    EVT_BUTTON(CFilterManager::ID_FILTER_ADD, CFilterManager::OnAdd)
    EVT_BUTTON(CFilterManager::ID_FILTER_REMOVE, CFilterManager::OnRemove)
    EVT_COMBOBOX(CFilterManager::ID_FILTER_NAME, CFilterManager::OnFilterSelected)
    EVT_COMMAND_RANGE(CFilterManager::ID_RULE_FIRST, CFilterManager::ID_RULE_FIRST + CFilterManager::MAX_RULE_ROWS - 1,
                      wxEVT_COMBOBOX, CFilterManager::OnRuleChanged)
    EVT_COMMAND_RANGE(CFilterManager::ID_VALUE_FIRST,
                      CFilterManager::ID_VALUE_FIRST + CFilterManager::MAX_RULE_ROWS - 1, wxEVT_TEXT,
                      CFilterManager::OnValueChanged)
wxEND_EVENT_TABLE()

const CFilterManager::RuleChoice CFilterManager::kRuleChoices[8] = {
    {wxTRANSLATE("Any"), CFilterRule::RULE_ANY},
    {wxTRANSLATE("="), CFilterRule::RULE_EQUAL},
    {wxTRANSLATE("<>"), CFilterRule::RULE_NOT_EQUAL},
    {wxTRANSLATE(">"), CFilterRule::RULE_GREATER},
    {wxTRANSLATE("<"), CFilterRule::RULE_LESS},
    {wxTRANSLATE(">="), CFilterRule::RULE_GREATER_EQUAL},
    {wxTRANSLATE("<="), CFilterRule::RULE_LESS_EQUAL},
    {wxTRANSLATE("RegExp"), CFilterRule::RULE_REGEXP},
};

namespace
{
int ChoiceOfCode(int code)
{
    for (int i = 0; i < 8; ++i)
        if (CFilterManager::kRuleChoices[i].code == code)
            return i;
    return 0;
}

CFilter* FindIgnoringCase(std::vector<CFilter>& filters, const wxString& name)
{
    for (CFilter& f : filters)
        if (f.m_name.IsSameAs(name, false))
            return &f;
    return nullptr;
}
} // namespace

CFilterManager::CFilterManager(wxWindow* parent, ISearchProvider* provider, std::vector<CFilter>* filters)
    : wxDialog(parent, wxID_ANY, _("Filter configuration"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE, wxS("dialog")),
      m_provider(provider), m_filters(filters)
{
    m_dialogs.message = [this](const wxString& text, const wxString& caption, long style) {
        return wxMessageBox(text, caption, style, this);
    };
    m_dialogs.prompt = [this](const wxString& message, const wxString& caption) {
        return wxGetTextFromUser(message, caption, wxString(), this, wxDefaultCoord, wxDefaultCoord, true);
    };
    if (m_provider)
        m_provider->GetColumns(m_columns, m_columnCount);
    if (!m_columns || m_columnCount < 0)
        m_columnCount = 0;
    m_columnCount = std::min<int>(m_columnCount, MAX_RULE_ROWS);

    wxGridBagSizer* grid = new wxGridBagSizer(10, 10);
    m_remove = new wxButton(this, ID_FILTER_REMOVE, _("Remove"));
    m_name = new wxComboBox(this, ID_FILTER_NAME, wxString(), wxDefaultPosition, wxDefaultSize, 0, nullptr,
                            wxCB_READONLY | wxCB_SORT | wxCB_DROPDOWN);
    m_add = new wxButton(this, ID_FILTER_ADD, _("Add"));
    grid->Add(m_remove, wxGBPosition(0, 0), wxDefaultSpan, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_name, wxGBPosition(0, 1), wxDefaultSpan, wxEXPAND | wxALIGN_CENTER_VERTICAL);
    grid->Add(m_add, wxGBPosition(0, 2), wxDefaultSpan, wxALIGN_CENTER_VERTICAL);
    grid->Add(10, 10, wxGBPosition(1, 0), wxGBSpan(1, 3));
    grid->Add(new wxStaticText(this, wxID_ANY, _("Column:")), wxGBPosition(2, 0));
    grid->Add(new wxStaticText(this, wxID_ANY, _("Rule:")), wxGBPosition(2, 1));
    grid->Add(new wxStaticText(this, wxID_ANY, _("Value:")), wxGBPosition(2, 2));
    grid->Add(new wxStaticLine(this), wxGBPosition(3, 0), wxGBSpan(1, 3), wxEXPAND);
    for (int row = 0; row < m_columnCount; ++row)
        AddRuleRow(this, grid, row);
    grid->Add(CreateButtonSizer(wxOK | wxCANCEL), wxGBPosition(4 + m_columnCount, 0), wxGBSpan(1, 3),
              wxALIGN_CENTER_HORIZONTAL);

    wxBoxSizer* top = new wxBoxSizer(wxVERTICAL);
    top->Add(grid, 1, wxEXPAND | wxALL, 20);
    SetSizerAndFit(top);

    if (m_filters)
        for (const CFilter& f : *m_filters)
            if (!f.m_builtIn)
                m_name->Append(f.m_name);
    if (m_name->GetCount() > 0)
        m_name->SetSelection(0);
    ShowFilter();
}

void CFilterManager::SetDialogs(const Dialogs& dialogs)
{
    if (dialogs.message)
        m_dialogs.message = dialogs.message;
    if (dialogs.prompt)
        m_dialogs.prompt = dialogs.prompt;
}

void CFilterManager::AddRuleRow(wxWindow* parent, wxGridBagSizer* grid, int row)
{
    grid->Add(new wxStaticText(parent, wxID_ANY, wxGetTranslation(m_columns[row].m_title)), wxGBPosition(4 + row, 0),
              wxDefaultSpan, wxALIGN_CENTER_VERTICAL);
    wxComboBox* rule = new wxComboBox(parent, ID_RULE_FIRST + row, wxString(), wxDefaultPosition, wxDefaultSize, 0,
                                      nullptr, wxCB_READONLY | wxCB_DROPDOWN);
    for (const RuleChoice& c : kRuleChoices)
        rule->Append(wxGetTranslation(c.text), reinterpret_cast<void*>(static_cast<intptr_t>(c.code)));
    rule->SetSelection(0);
    grid->Add(rule, wxGBPosition(4 + row, 1), wxDefaultSpan, wxEXPAND | wxALIGN_CENTER_VERTICAL);
    wxTextCtrl* value = new wxTextCtrl(parent, ID_VALUE_FIRST + row);
    value->Disable();
    grid->Add(value, wxGBPosition(4 + row, 2), wxDefaultSpan, wxEXPAND | wxALIGN_CENTER_VERTICAL);
    m_rules.push_back(rule);
    m_values.push_back(value);
}

CFilter* CFilterManager::GetShownFilter()
{
    if (!m_filters || !m_filterShown)
        return nullptr;
    return FindIgnoringCase(*m_filters, m_name->GetStringSelection());
}

void CFilterManager::EnableRows(bool on)
{
    for (size_t row = 0; row < m_rules.size(); ++row)
    {
        m_rules[row]->Enable(on);
        m_values[row]->Enable(on);
    }
}

void CFilterManager::ShowFilter()
{
    const int selected = m_name->GetSelection();
    const wxString name = selected == wxNOT_FOUND ? wxString() : m_name->GetString(selected);
    CFilter* filter = m_filters && selected != wxNOT_FOUND ? FindIgnoringCase(*m_filters, name) : nullptr;
    m_filterShown = filter != nullptr;
    if (!filter)
    {
        m_name->Disable();
        m_remove->Disable();
        EnableRows(false);
        return;
    }
    m_name->Enable();
    m_remove->Enable();
    EnableRows(true);
    for (int row = 0; row < GetRuleRowCount(); ++row)
    {
        const CFilterRule rule = CurrentRule(*filter, row);
        m_rules[row]->SetSelection(ChoiceOfCode(rule.m_rule));
        // showing a value is an edit of the row: the filter gets a rule for every column
        m_values[row]->ChangeValue(rule.m_value);
        StoreRowValue(row);
        m_values[row]->Enable(rule.m_rule != CFilterRule::RULE_ANY);
    }
}

CFilterRule CFilterManager::CurrentRule(const CFilter& filter, int row) const
{
    const int position = m_columns[row].m_position;
    for (const CFilterRule& r : filter.m_rules)
        if (r.m_column == position)
            return r;
    return CFilterRule(position, CFilterRule::RULE_ANY, wxString());
}

void CFilterManager::StoreRule(CFilter& filter, const CFilterRule& rule)
{
    for (CFilterRule& r : filter.m_rules)
        if (r.m_column == rule.m_column)
        {
            r.m_rule = rule.m_rule;
            r.m_value = rule.m_value;
            return;
        }
    filter.m_rules.push_back(rule);
}

void CFilterManager::StoreRowValue(int row)
{
    CFilter* filter = GetShownFilter();
    if (!filter || row < 0 || row >= GetRuleRowCount())
        return;
    CFilterRule rule = CurrentRule(*filter, row);
    rule.m_value = m_values[row]->GetValue();
    StoreRule(*filter, rule);
}

void CFilterManager::OnAdd(wxCommandEvent&)
{
    if (!m_filters)
        return;
    const wxString name = m_dialogs.prompt(_("Filter Name"), _("Input Text"));
    if (name.empty())
    {
        m_dialogs.message(_("Empty filter name!"), _("Error"), wxOK | wxICON_EXCLAMATION);
        return;
    }
    if (FindIgnoringCase(*m_filters, name))
    {
        m_dialogs.message(_("Filter name already exist!"), _("Error"), wxOK | wxICON_EXCLAMATION);
        return;
    }
    CFilter filter;
    filter.m_name = name;
    m_filters->push_back(filter);
    // the combo sorts its entries: select the new one where it went
    m_name->SetSelection(m_name->Append(name));
    ShowFilter();
}

void CFilterManager::OnRemove(wxCommandEvent&)
{
    const int selected = m_name->GetSelection();
    if (selected == wxNOT_FOUND || !m_filters)
        return;
    const wxString name = m_name->GetString(selected);
    m_name->Delete(static_cast<unsigned>(selected));
    auto it = std::find_if(m_filters->begin(), m_filters->end(), [&](const CFilter& f) { return f.m_name == name; });
    if (it != m_filters->end())
        m_filters->erase(it);
    if (m_name->GetCount() > 0)
        m_name->SetSelection(0);
    ShowFilter();
}

void CFilterManager::OnFilterSelected(wxCommandEvent&)
{
    ShowFilter();
}

void CFilterManager::OnRuleChanged(wxCommandEvent& event)
{
    const int row = event.GetId() - ID_RULE_FIRST;
    CFilter* filter = GetShownFilter();
    if (!filter || row < 0 || row >= GetRuleRowCount())
        return;
    const int selected = m_rules[row]->GetSelection();
    if (selected == wxNOT_FOUND)
        return;
    CFilterRule rule = CurrentRule(*filter, row);
    rule.m_rule = kRuleChoices[selected].code;
    StoreRule(*filter, rule);
    m_values[row]->Enable(rule.m_rule != CFilterRule::RULE_ANY);
}

void CFilterManager::OnValueChanged(wxCommandEvent& event)
{
    StoreRowValue(event.GetId() - ID_VALUE_FIRST);
}
