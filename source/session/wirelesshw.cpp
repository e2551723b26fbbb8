#include "session/wirelesshw.h"

#include "session/adsltext.h"
#include "session/ilink.h"
#include "session/wirelessproghw.h"
#include "session/wirelesswlanprocinthw.h"

using drivertext::Contains;

namespace
{
// "Unknown command" is a Vigor shell's answer to any line it does not know,
// also to the "cat" of the station table.
bool ToolThere(const std::string& reply)
{
    return !Contains(reply, "not found") && !Contains(reply, "No such file") && !Contains(reply, "Unknown command");
}
} // namespace

void CWirelessHW::ApplyStartup(const std::string&)
{
}

bool CWirelessHW::Execute(const std::string&)
{
    return false;
}

std::unique_ptr<CWirelessHW> CWirelessHW::Detect(ILink& link)
{
    std::string tool;
    if (ToolThere(link.Execute(wxS("wl txpwr"), kTimeoutMs)))
        tool = "wl";
    else if (ToolThere(link.Execute(wxS("wlctl txpwr"), kTimeoutMs)))
        tool = "wlctl";
    if (tool.empty())
    {
        const std::string table = link.ReadFile(wxS("/proc/wlan/mgmt/staTable"));
        if (!table.empty() && ToolThere(table))
            return std::make_unique<CWirelessWLANProcIntHW>(link);
        return nullptr;
    }
    const wxString iface = CWirelessProgHW::FindWirelessInterface(link.ReadFile(wxS("/proc/net/dev")));
    return std::make_unique<CWirelessProgHW>(link, iface, tool);
}

unsigned RateMaskToUnits(unsigned long mask)
{
    static const unsigned units[13] = {2, 4, 11, 12, 18, 22, 24, 36, 44, 48, 72, 96, 108};
    const unsigned long bits = mask & 0x1FFF;
    for (unsigned i = 0; i < 13; ++i)
        if (bits == (1ul << i))
            return units[i];
    return 0;
}
