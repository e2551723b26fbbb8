#pragma once

#include "logic/ilocalpc.h"

// The real PC.
class CSystemLocalPC : public ILocalPC
{
public:
    wxString GetLocalIPFor(const wxString& routerAddress) override;
    std::vector<std::string> GetLocalIPs() override;
    std::vector<CListeningProgram> GetListeningPrograms(const wxString& routerAddress) override;
    wxString GetIpconfigOutput() override;
    wxString GetRoutePrintOutput() override;
};
