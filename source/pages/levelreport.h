#pragma once

#include <wx/string.h>

#include <functional>
#include <vector>

class CPollingTask;
class IGUIBind;

// The performance page's line of the status report: the level text of the task that
// feeds each panel, in the panels' order, joined with ", ".
class CLevelReport
{
public:
    // Copies the first task with that observer; false when there is none.
    typedef std::function<bool(const IGUIBind* observer, CPollingTask& task)> TaskLookup;

    // A panel without a task adds nothing.
    static wxString Join(const std::vector<const IGUIBind*>& panels, const TaskLookup& find);
};
