#pragma once

#include "ui/listselectortexts.h"

#include <wx/panel.h>

#include <string>
#include <vector>

class wxListBox;
class wxStaticBox;

// The list editor of a settings page: a framed group with the texts, Add and Remove.
// The owner writes the texts with SetItems and reads them back with GetItems.
class CListSelectorPanel : public wxPanel
{
public:
    CListSelectorPanel(wxWindow* parent, const wxString& caption);

    // Empties the list and appends every text.
    void SetItems(const std::vector<std::string>& items);
    // The texts as the list shows them, in its order.
    void GetItems(std::vector<std::string>& items);

    wxListBox* GetListBox() const { return m_listBox; }
    wxStaticBox* GetGroupBox() const { return m_groupBox; }
    // Tests answer the "Input Text" dialog; by default it is shown.
    void SetTextInput(CListSelectorTexts::TextInput input) { m_input = std::move(input); }

private:
    void OnAdd(wxCommandEvent& event);
    void OnRemove(wxCommandEvent& event);
    void OnUpdateRemove(wxUpdateUIEvent& event);

    wxStaticBox* m_groupBox;
    wxListBox* m_listBox;
    std::vector<std::string> m_items;
    CListSelectorTexts::TextInput m_input;

    wxDECLARE_EVENT_TABLE();
};
