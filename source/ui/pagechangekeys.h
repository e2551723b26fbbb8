#pragma once

#include <wx/event.h>
#include <wx/window.h>

// Ctrl+Tab and Ctrl+Shift+Tab pressed anywhere in a notebook page change the page, as
// they do on the tabs, also while the focus is in one of the page's controls (the
// toolkit would move the focus among them).
inline void PassPageChangeKeysToParent(wxWindow* page)
{
    page->Bind(wxEVT_CHAR_HOOK, [page](wxKeyEvent& event) {
        wxWindow* parent = page->GetParent();
        if (event.GetKeyCode() != WXK_TAB || !event.ControlDown() || event.AltDown() || !parent)
        {
            event.Skip();
            return;
        }
        wxNavigationKeyEvent change;
        change.SetDirection(!event.ShiftDown());
        change.SetWindowChange(true);
        change.SetFromTab(true);
        change.SetEventObject(page);
        parent->GetEventHandler()->ProcessEvent(change);
    });
}
