#pragma once

#include "pages/pinghosts.h"

#include <wx/string.h>

#include <functional>
#include <vector>

class CGUILogic;

// Runs the action of a host that kept failing: reboot, modem reconnect or a script on
// the router, or a program on this PC (started with an argument list, no shell).
class CPingActions
{
public:
    struct Targets
    {
        std::function<void(const wxString& reason)> reboot;
        std::function<void(const wxString& exec)> sendExec;
        std::function<void(const wxString& script)> sendScript;
        std::function<void(const wxString& text)> log;
        // Starts the program; false when it could not.
        std::function<bool(const std::vector<wxString>& argv)> start;
    };

    explicit CPingActions(Targets targets) : m_targets(std::move(targets)) {}
    // The logic's own reboot, command sets, scripts and log; programs by wxExecute.
    static Targets ForLogic(CGUILogic& logic);

    // Does what the verdict's action asks.
    void Run(const CPingVerdict& verdict);

    // The command set that brings the modem's connection up.
    static wxString ReconnectExec();
    // The script file's text; false when it cannot be read.
    static bool ReadScript(const wxString& path, wxString& text);
    static bool StartProgram(const std::vector<wxString>& argv);

private:
    Targets m_targets;
};
