#include "logic/systemlocalpc.h"

#include "core/localpc.h"

wxString CSystemLocalPC::GetLocalIPFor(const wxString& routerHost)
{
    return ::GetLocalIPFor(routerHost);
}

std::vector<std::string> CSystemLocalPC::GetLocalIPs()
{
    return ::GetLocalIPs();
}

std::vector<CListeningProgram> CSystemLocalPC::GetListeningPrograms(const wxString& routerHost)
{
    return ::GetListeningPrograms(routerHost);
}

wxString CSystemLocalPC::GetIpconfigOutput()
{
    return ::GetIpconfigOutput();
}

wxString CSystemLocalPC::GetRoutePrintOutput()
{
    return ::GetRoutePrintOutput();
}
