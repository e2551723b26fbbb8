#pragma once

#include "ui/listselectortexts.h"

#include <wx/dialog.h>

#include <string>
#include <vector>

class wxListBox;

// A modal editor of a list of texts (program or module names) with Add and Remove. It
// edits a copy: the caller takes GetItems() after OK, and after Cancel keeps its own.
class CListSelector : public wxDialog
{
public:
    CListSelector(const std::vector<std::string>& items, const wxString& caption);

    const std::vector<std::string>& GetItems() const { return m_items; }
    wxListBox* GetListBox() const { return m_listBox; }
    // Tests answer the "Input Text" dialog; by default it is shown.
    void SetTextInput(CListSelectorTexts::TextInput input) { m_input = std::move(input); }

private:
    void OnAdd(wxCommandEvent& event);
    void OnRemove(wxCommandEvent& event);
    void OnUpdateRemove(wxUpdateUIEvent& event);

    wxListBox* m_listBox;
    std::vector<std::string> m_items;
    CListSelectorTexts::TextInput m_input;

    wxDECLARE_EVENT_TABLE();
};
