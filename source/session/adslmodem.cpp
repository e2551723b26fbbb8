#include "session/adslmodem.h"

#include "session/adslexecset.h"
#include "session/adslprogmodem.h"
#include "session/adsltext.h"
#include "session/ar7modem.h"
#include "session/ilink.h"

#include <wx/translation.h>

using drivertext::Contains;

const CADSLModulation g_adslModulations[8] = {
    {"a", "Multi Mode", wxTRANSLATE("Auto")},
    {"d", "G.DMT", wxTRANSLATE("ADSL")},
    {"l", "G.Lite", wxTRANSLATE("ADSL, Provides greater resistance to noise")},
    {"t", "T1.413", wxTRANSLATE("ADSL")},
    {"2", "ADSL2", wxTRANSLATE("ADSL2 G.992.3")},
    {"p", "ADSL2+", wxTRANSLATE("ADSL2 G.992.5")},
    {"e", "ADSL2, Annex L)", wxTRANSLATE("ADSL2 Annex L, Reach extended")},
    {"m", "ADSL2+, Annex M", wxTRANSLATE("ADSL2 Annex M, Double upstream")},
};

const CAR7Mode g_ar7Modes[11] = {
    {0, wxTRANSLATE("Idle"), wxTRANSLATE("Not connected")},
    {1, wxTRANSLATE("Multi Mode"), wxTRANSLATE("Auto")},
    {2, wxTRANSLATE("ANSI T1.413"), wxTRANSLATE("ADSL")},
    {3, wxTRANSLATE("G.DMT"), wxTRANSLATE("ADSL")},
    {4, wxTRANSLATE("G.Lite"), wxTRANSLATE("ADSL, Provides greater resistance to noise")},
    {8, wxTRANSLATE("ADSL G.dmt.bis"), wxTRANSLATE("ADSL2")},
    {9, wxTRANSLATE("ADSL G.dmt.bis_DELT"), wxTRANSLATE("ADSL2")},
    {16, wxTRANSLATE("ADSL2+"), wxTRANSLATE("ADSL2")},
    {17, wxTRANSLATE("ADSL2+ DELT"), wxTRANSLATE("ADSL2")},
    {1024, wxTRANSLATE("ADSL2, G.dmt.bis Annex M"), wxTRANSLATE("ADSL2+ Annex M, Double upstream")},
    {8192, wxTRANSLATE("ADSL2+, Annex M"), wxTRANSLATE("ADSL2+ Annex M, Double upstream")},
};

namespace
{
const char kAR7StatsPath[] = "/proc/avalanche/avsar_modem_stats";

// "Unknown command" is what a Vigor shell answers for any line it does not know
//; without it every Vigor router would get the generic driver.
bool ToolMissing(const std::string& reply)
{
    return Contains(reply, "not found") || Contains(reply, "No such file") || Contains(reply, "Unknown command");
}
} // namespace

void CADSLModem::ApplyStartup(const std::string& execSet)
{
    if (IsStartupExecSet(execSet))
        Execute(execSet);
}

std::unique_ptr<CADSLModem> CADSLModem::Detect(ILink& link)
{
    std::string tool = "adslctl";
    std::string reply = link.Execute(wxS("adslctl info --stats"), kStatsTimeoutMs);
    if (ToolMissing(reply))
    {
        tool = "adsl";
        reply = link.Execute(wxS("adsl info --stats"), kStatsTimeoutMs);
    }
    // an empty reply counts as a tool that is there
    if (!ToolMissing(reply))
        return std::make_unique<CADSLProgModem>(link, tool);
    if (Contains(link.ReadFile(wxString(kAR7StatsPath)), "DSL Modem Statistics"))
        return std::make_unique<CAR7Modem>(link);
    return nullptr;
}
