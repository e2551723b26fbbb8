#pragma once

#include <wx/gdicmn.h>

class wxWindow;

// Where a status bar's right click goes: the main window's menu for the resource panel.
class IStatusMenuHost
{
public:
    virtual ~IStatusMenuHost() = default;
    virtual void ShowStatusPopupMenu(const wxPoint& screenPos, wxWindow* panel) = 0;
};
