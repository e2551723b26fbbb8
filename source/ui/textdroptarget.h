#pragma once

#include <wx/dnd.h>

// Hands text dropped onto a list to the list's owner (T::OnTextDropped).
template <class T>
class CTextDropTarget : public wxTextDropTarget
{
public:
    explicit CTextDropTarget(T* owner) : m_owner(owner) {}

    bool OnDropText(wxCoord, wxCoord, const wxString& text) override { return m_owner->OnTextDropped(text); }

private:
    T* m_owner;
};
