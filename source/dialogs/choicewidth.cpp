#include "dialogs/choicewidth.h"

#include <wx/combobox.h>

#include <algorithm>

void FitChoiceWidth(wxComboBox* list)
{
    // The button and the entry's padding of the usual themes.
    const int chrome = 64;
    int width = list->GetSize().x;
    for (unsigned i = 0; i < list->GetCount(); ++i)
        width = std::max(width, list->GetTextExtent(list->GetString(i)).x + chrome);
    list->SetMinSize(wxSize(width, -1));
    list->SetSize(wxSize(width, -1));
}
