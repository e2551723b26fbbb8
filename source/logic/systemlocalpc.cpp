#include "logic/systemlocalpc.h"

#include "core/localpc.h"

wxString CSystemLocalPC::GetLocalIPFor(const wxString& routerAddress)
{
    return ::GetLocalIPFor(routerAddress);
}

std::vector<std::string> CSystemLocalPC::GetLocalIPs()
{
    return ::GetLocalIPs();
}

std::vector<CListeningProgram> CSystemLocalPC::GetListeningPrograms(const wxString& routerAddress)
{
    return ::GetListeningPrograms(routerAddress);
}

wxString CSystemLocalPC::GetIpconfigOutput()
{
    return ::GetIpconfigOutput();
}

wxString CSystemLocalPC::GetRoutePrintOutput()
{
    return ::GetRoutePrintOutput();
}
