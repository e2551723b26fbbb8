#pragma once

#include "core/listeningprogram.h"

#include <wx/string.h>

#include <string>
#include <vector>

// The queries about this PC the monitoring logic makes.
class ILocalPC
{
public:
    virtual ~ILocalPC() = default;
    // This PC's IPv4 address on the network of the router's dotted address; empty when
    // none.
    virtual wxString GetLocalIPFor(const wxString& routerAddress) = 0;
    // The first IPv4 address of every adapter.
    virtual std::vector<std::string> GetLocalIPs() = 0;
    virtual std::vector<CListeningProgram> GetListeningPrograms(const wxString& routerAddress) = 0;
    virtual wxString GetIpconfigOutput() = 0;
    virtual wxString GetRoutePrintOutput() = 0;
};
