#pragma once

#include <wx/string.h>

class CPollingTask;

// The notification-area icon as the monitoring logic drives it.
class ITrayLevelDisplay
{
public:
    virtual ~ITrayLevelDisplay() = default;
    // Draws the level of the task (an empty task: no level) with the tooltip.
    virtual void ShowLevel(const CPollingTask& task, const wxString& tooltip) = 0;
};
