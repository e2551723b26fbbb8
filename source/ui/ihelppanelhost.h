#pragma once

#include <wx/string.h>

#include <string>

// What the help panel's links need of the main window and the monitoring logic.
class IHelpPanelHost
{
public:
    virtual ~IHelpPanelHost() = default;

    virtual void ReconnectWithWizard() = 0;
    // Opens the options dialog on the page of the given cPanelType.
    virtual void ShowOptions(int page) = 0;
    virtual wxString GetRouterHost() const = 0;
    // The router link's last session text; empty when none is kept.
    virtual std::string GetLastLinkText() const = 0;
    // This PC's address on the router's network; empty when unknown.
    virtual wxString GetLocalAddress() = 0;
};
