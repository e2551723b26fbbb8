#pragma once

// The client data of the selected item of a choice control (anything with
// GetSelection and GetClientData, such as wxChoice), or null when nothing is selected.
template <typename TChoice>
void* GetSelectedClientData(const TChoice& choice)
{
    const int sel = choice.GetSelection();
    if (sel < 0 || static_cast<unsigned>(sel) >= choice.GetCount())
        return nullptr;
    return choice.GetClientData(static_cast<unsigned>(sel));
}
