#pragma once

#include <wx/string.h>

#include <functional>
#include <string>
#include <vector>

class wxListBox;
class wxWindow;

// What the two list editors share: their list box holds 8-bit texts shown as wide text
// (the current locale's conversion), and new texts come from a text-entry dialog.
class CListSelectorTexts
{
public:
    // Asks for a new entry: true with the text on OK.
    using TextInput = std::function<bool(wxWindow* parent, wxString& text)>;

    // The dialog "Input Text" with an empty message and default.
    static bool AskText(wxWindow* parent, wxString& text);

    // Empties the list box and appends every text.
    static void Fill(wxListBox* box, const std::vector<std::string>& items);
    // Every text of the list box in list order (one the locale cannot write is empty).
    static std::vector<std::string> Read(const wxListBox* box);
    // Asks for a text over owner and appends it selected; false when cancelled or empty.
    static bool Add(wxWindow* owner, wxListBox* box, const TextInput& input);
    // Deletes the selected entry; false without one.
    static bool RemoveSelected(wxListBox* box);
};
