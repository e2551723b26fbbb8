#include "session/shellcmdprocessor.h"

#include "session/adslmodem.h"
#include "session/ilink.h"
#include "session/linuxshellcmdprocessor.h"
#include "session/vigorshellcmdprocessor.h"
#include "session/wirelesshw.h"

namespace
{
const int kProbeTimeoutMs = 1500;
const size_t kMarkerMaxPos = 10;
} // namespace

std::unique_ptr<CADSLModem> CShellCmdProcessor::CreateADSLModem()
{
    return nullptr;
}

std::unique_ptr<CWirelessHW> CShellCmdProcessor::CreateWirelessHW()
{
    return nullptr;
}

std::unique_ptr<CShellCmdProcessor> CShellCmdProcessor::Create(ILink& link)
{
    try
    {
        const std::string echo = link.Execute(wxString("echo ") + ProbeMarker(), kProbeTimeoutMs);
        const size_t at = echo.find(ProbeMarker());
        if (at != std::string::npos && at <= kMarkerMaxPos)
            return std::make_unique<CLinuxShellCmdProcessor>(link);
        if (link.Execute(wxS("sys version"), kProbeTimeoutMs).find("Vigor") != std::string::npos)
            return std::make_unique<CVigorShellCmdProcessor>(link);
    }
    catch (...)
    {
    }
    return nullptr;
}
