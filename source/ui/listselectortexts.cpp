/*
 * Moves texts between a list box and 8-bit strings, and edits the list by one entry at a time.
 * Fill and Read convert in opposite directions with the same wxConvCurrent, so a text the locale
 * can represent survives the round trip. Add takes its text from a replaceable input function, of
 * which AskText is the dialog version.
 */
#include "ui/listselectortexts.h"

#include <wx/intl.h>
#include <wx/listbox.h>
#include <wx/textdlg.h>

bool CListSelectorTexts::AskText(wxWindow* parent, wxString& text)
{
    wxTextEntryDialog dialog(parent, wxString(), _("Input Text"), wxString(), wxOK | wxCANCEL | wxCENTRE);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    // text is written only on OK, so a cancelled dialog leaves the caller's string as it was.
    text = dialog.GetValue();
    return true;
}

void CListSelectorTexts::Fill(wxListBox* box, const std::vector<std::string>& items)
{
    box->Clear();
    for (const std::string& item : items)
        box->Append(wxString(item.c_str(), *wxConvCurrent));
}

std::vector<std::string> CListSelectorTexts::Read(const wxListBox* box)
{
    std::vector<std::string> items;
    for (unsigned i = 0; i < box->GetCount(); ++i)
    {
        const wxString wide = box->GetString(i);
        const wxCharBuffer text = wide.mb_str(*wxConvCurrent);
        items.push_back(text.data() ? std::string(text.data(), text.length()) : std::string());
    }
    return items;
}

bool CListSelectorTexts::Add(wxWindow* owner, wxListBox* box, const TextInput& input)
{
    wxString text;
    // The tests run left to right: an empty function object is caught before it is called, and
    // text is examined only after the input reported success.
    if (!input || !input(owner, text) || text.empty())
        return false;
    // Append returns the position of the new entry, and that position is what gets selected.
    box->SetSelection(box->Append(text));
    return true;
}

bool CListSelectorTexts::RemoveSelected(wxListBox* box)
{
    const int selection = box->GetSelection();
    if (selection == wxNOT_FOUND)
        return false;
    box->Delete(static_cast<unsigned>(selection));
    return true;
}
