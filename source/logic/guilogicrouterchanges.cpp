// CGUILogic: the changes it makes on the router.
#include "logic/guilogic.h"

#include "core/maclist.h"
#include "core/propertystorage.h"
#include "core/texttable.h"
#include "core/textutils.h"
#include "logic/iguibind.h"
#include "logic/imainwndhost.h"
#include "platform/readfile.h"
#include "session/command.h"
#include "session/commandcode.h"
#include "session/ilinkworker.h"
#include "session/routercaps.h"

#include <wx/intl.h>

#include <algorithm>
#include <ctime>

namespace
{
// Gives 0 to 23, or -1 when the time cannot be converted; CheckMacListHour takes a stored negative
// hour as a reason to apply the list again.
int LocalHour(int64_t now)
{
    const std::time_t t = static_cast<std::time_t>(now);
    std::tm parts{};
    if (!localtime_r(&t, &parts))
        return -1;
    return parts.tm_hour;
}

// The file's bytes without carriage returns; false when it cannot be read.
bool ReadScriptFile(const wxString& path, std::string& text)
{
    if (!ReadWholeFile(std::string(path.fn_str()), &text))
        return false;
    // In a text with "\r\n" line ends the shell would take the "\r" as part of the last word of
    // each line.
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return true;
}

// Each entry's schedule fixed to what it gives at `when`, so that the list is built for
// the logic's clock.
void FixSchedules(CMACList& list, int64_t when)
{
    for (CMACEntry& e : list.m_entries)
    {
        const bool blocked = IsBlockedNow(e, static_cast<std::time_t>(when));
        // A blocked entry is left with its schedule on and no hour marked, so it is blocked at
        // whatever hour the list is built; any other entry has its schedule off. The caller passes
        // its own copies, so the stored hours are not lost.
        e.m_schedEnabled = blocked;
        if (blocked)
            e.m_schedule.reset();
    }
}
} // namespace

// Does nothing without a link or with an empty script, so callers may pass on whatever a builder
// returned. The tag comes back in OnScriptResult: 1 for port forwarding, 3 for the syslog set-up,
// 0 where the answer needs no handling of its own.
void CGUILogic::SendShellScript(const wxString& script, int tag)
{
    if (!m_link || script.empty())
        return;
    m_link->PushCommand(CCommand(CMD_RUN_SCRIPT, tag, script), true);
}

void CGUILogic::SendExecXml(const wxString& exec, bool showProgress)
{
    if (!m_link)
        return;
    // A progress window still open from an earlier command is closed before a new one is shown.
    CloseProgressDlg();
    if (showProgress)
    {
        m_host.ShowProgress(_("Operation in progress, sending commands to the router"));
        m_progressShown = true;
    }
    if (!exec.empty())
        m_link->PushCommand(CCommand(CMD_ADSL_EXEC, 2, exec));
}

// Brings the router in line with the settings. Most steps need both the user's option and the
// matching router capability, and a step that has nothing to send is skipped or logged as failed
// without holding up the ones after it.
void CGUILogic::ApplyOptimizations()
{
    CPropertyStorage& settings = Settings();
    try
    {
        // A week of any other length marks no hour: never a reboot every hour. The hours
        // come first, so the switch is never on over hours that were not read.
        const std::string week = settings.GetSchedReboot();
        if (week.size() == CMACEntry::HOURS)
            ScheduleFromText(m_rebootSchedule, week);
        else
            m_rebootSchedule.m_schedule.reset();
        m_rebootSchedule.m_schedEnabled = settings.GetBool("sched_reboot_enbl", false);
    }
    catch (...)
    {
    }
    m_resourceMonitor.Reset();
    // The reboot schedule and the resource monitor are set up even without a link; everything from
    // here on talks to the router.
    if (!m_link)
        return;
    Push(CMD_ROUTER_MAC);

    if (settings.GetProcKill() && g_routerCaps.proc_kill)
    {
        const CPropertyStorage::TextList programs = settings.GetProcList();
        if (!programs.empty())
        {
            const wxString script = m_scriptGenerator.BuildProcKillScript(programs);
            if (!script.empty())
            {
                SendShellScript(script, 0);
                // Logged once the script is handed over, not when the router has answered.
                AddAppLogEntry(CAppLogEntry(_("Unused program removed")));
            }
        }
    }

    if (settings.GetBool("e_mod_unload", true) && g_routerCaps.kernel_mod)
    {
        const CPropertyStorage::TextList modules = settings.GetModList();
        if (!modules.empty())
        {
            const wxString script = m_scriptGenerator.BuildKernelModScript(modules);
            if (!script.empty())
            {
                SendShellScript(script, 0);
                AddAppLogEntry(CAppLogEntry(_("Unused kernel modules unloaded")));
            }
        }
    }

    if (settings.GetBool("sl_log_autoconf", true) && g_routerCaps.syslog_config)
    {
        // The router has to be told where to send its messages, so without a local address no
        // script is built and the failure is logged at once.
        const wxString address = GetLocalAddress();
        const wxString script =
            address.empty() ? wxString()
                            : m_scriptGenerator.BuildSyslogConfigScript(address, settings.GetSysLogUDPPort(),
                                                                        settings.GetInt("sl_log_autoconf_lvl", 4));
        if (script.empty())
            AddAppLogEntry(CAppLogEntry(_("Syslog server auto-configuration failed")));
        else
            SendShellScript(script, 3);
    }

    if (g_routerCaps.TCPNAT_settings)
    {
        // The custom list and the presets exclude each other: with the advanced option on, none of
        // the presets below is sent.
        if (settings.GetAdvancedOpt())
        {
            CPropertyStorage::AdvancedList custom;
            try
            {
                // If reading throws, the list stays empty and ends in the error entry below.
                custom = settings.GetAdvancedList();
            }
            catch (...)
            {
            }
            // Taken out before the test for emptiness, so a list that held nothing but
            // ip_conntrack_max counts as empty and no script is built from it.
            if (settings.GetNATSizeOpt())
            {
                auto it = std::find_if(custom.begin(), custom.end(),
                                       [](const CPropertyStorage::AdvancedList::value_type& e) {
                                           return e.first == wxS("ip_conntrack_max");
                                       });
                if (it != custom.end())
                    custom.erase(it);
            }
            const wxString script = custom.empty() ? wxString() : m_scriptGenerator.BuildCustomSysctlScript(custom);
            if (!script.empty())
            {
                SendShellScript(script, 0);
                AddAppLogEntry(CAppLogEntry(_("Custom optimization settings sent to route")));
            }
            else
            {
                AddAppLogEntry(CAppLogEntry(_("Error. Custom optimization settings is empty")));
            }
        }
        else
        {
            // Ties an option to the generator method that builds its script and to its log text.
            // The table is set up once, so the text is only marked for translation here and
            // translated when it is logged.
            struct Preset
            {
                const char* option;
                wxString (CScriptGenerator::*build)() const;
                const char* text;
            };
            static const Preset presets[] = {
                {"e_nat_opt", &CScriptGenerator::GetNatOptScript, wxTRANSLATE("NAT settings optimized")},
                {"e_tcp_opt", &CScriptGenerator::GetTcpOptScript, wxTRANSLATE("TCP settings optimized")},
                {"e_icmp_opt", &CScriptGenerator::GetIcmpOptScript, wxTRANSLATE("ICMP settings optimized")},
                {"e_p2p_opt", &CScriptGenerator::GetP2POptScript, wxTRANSLATE("P2P settings optimized")},
                {"e_www_opt", &CScriptGenerator::GetWWWOptScript, wxTRANSLATE("WWW/FTP settings optimized")},
            };
            for (const Preset& p : presets)
            {
                if (!settings.GetBool(p.option, false))
                    continue;
                SendShellScript((m_scriptGenerator.*p.build)(), 0);
                AddAppLogEntry(CAppLogEntry(wxGetTranslation(p.text)));
            }
        }
    }

    ApplyPortForwarding();
    ApplyMacAccessList(true);

    if (settings.GetStartupScriptOpt())
    {
        std::string bytes;
        // An unreadable file and an empty one are treated alike: nothing is sent and the failure
        // is logged.
        const bool read = ReadScriptFile(settings.GetStartupScriptFile(), bytes);
        const wxString script = read ? WidenBytes(bytes) : wxString();
        if (!script.empty())
        {
            SendShellScript(script, 0);
            AddAppLogEntry(CAppLogEntry(_("Router Startup Script sent")));
        }
        else
        {
            AddAppLogEntry(CAppLogEntry(_("Router Startup Script failed")));
        }
    }

    if (g_routerCaps.TCPNAT_settings)
        Push(CMD_NF_TIMEOUTS);
    Push(CMD_KERNEL_VERSION);
    RequestLevelMaxima();
}

// Builds the filter for the current hour from both lists, and so has to run again when the hour
// changes; CheckMacListHour sees to that with log off, which keeps the hourly runs out of the log.
void CGUILogic::ApplyMacAccessList(bool log)
{
    if (!g_routerCaps.mac_filter)
        return;
    CMACList white(CMACList::WHITE_LIST), black(CMACList::BLACK_LIST);
    try
    {
        white = Settings().LoadMacList(CMACList::WHITE_LIST);
        black = Settings().LoadMacList(CMACList::BLACK_LIST);
    }
    catch (...)
    {
    }
    // One reading of the clock serves both lists and the remembered hour. If the hour turns from
    // 13 to 14 while the script is built, 13 is stored and the next check applies the list again.
    const int64_t now = Now();
    FixSchedules(white, now);
    FixSchedules(black, now);
    SendShellScript(m_scriptGenerator.BuildMacFilterScript(white, black, Settings().GetBool("sl_log_mac_blocks", false)),
                    0);
    if (log)
        AddAppLogEntry(CAppLogEntry(_("MAC access list applied")));
    m_lastMacHour = LocalHour(now);
    // Reports the filter as on before the router has answered; OnScriptResult sets it back to 0 if
    // the "mac" match turns out to be missing.
    SendSynthetic(CMD_MAC_FILTER_STATE, 1);
}

void CGUILogic::CheckMacListHour()
{
    const int hour = LocalHour(Now());
    // Applied at 13:20, the list is left alone at 13:50 and applied again at the first check after
    // 14:00.
    if (m_lastMacHour < 0 || hour != m_lastMacHour)
        ApplyMacAccessList(false);
}

int CGUILogic::GetHourOfWeek() const
{
    return HourOfWeek(static_cast<std::time_t>(Now()));
}

// The error texts are looked for whatever the tag, since scripts for different purposes share this
// one way back; the tag then picks the work that belongs to one kind of script.
void CGUILogic::OnScriptResult(const std::string& text, int tag)
{
    CloseProgressDlg();
    if (text.find("Couldn't find match `mac'") != std::string::npos && FindTask(CMD_MAC_FILTER_STATE))
    {
        SendSynthetic(CMD_MAC_FILTER_STATE, 0);
        AddAppLogEntry(CAppLogEntry(_("Block mac address failed: Router doesn't have required 'mac' module")));
    }
    // Without killall, programs cannot be ended by name: the process list is fetched, from which
    // KillUnusedPrograms can end them by PID.
    if (text.find("killall: No such file or directory") != std::string::npos)
        Push(CMD_PROCESS_LIST);
    if (tag == 1)
        OnPortForwardApplied();
    if (tag == 3)
    {
        if (text.find("syslogd: No such file or directory") != std::string::npos)
            AddAppLogEntry(CAppLogEntry(_("Syslog server auto-configuration finished")));
        else
            AddAppLogEntry(CAppLogEntry(_("Syslog server auto-configuration failed")));
    }
}

// Turns the text of a process list into a script with one kill line per match. The setting and the
// program list are read anew, as they may have changed since the list was asked for.
void CGUILogic::KillUnusedPrograms(const std::string& text)
{
    if (!Settings().GetProcKill())
        return;
    const CPropertyStorage::TextList programs = Settings().GetProcList();
    if (programs.empty())
        return;
    // A "|" in a command line would make the table reader look for a header after it.
    std::string ps = SkipLeadingLineEnds(text);
    std::replace(ps.begin(), ps.end(), '|', ' ');
    CTextTable table;
    // Blanks only: a TIME column ("0:01") must stay one cell. Three columns at least
    // (PID, USER, COMMAND).
    SplitTable(ps, table, " \n\r\t", 3);
    // Older busybox heads the column "Command", newer ones "COMMAND".
    const bool upper = std::find(table.m_header.begin(), table.m_header.end(), "Command") == table.m_header.end();
    wxString script;
    for (size_t row = 0; row < table.m_rows.size(); ++row)
    {
        const std::string command = GetCellByHeader(table, upper ? "COMMAND" : "Command", row).ToStdString();
        const uint32_t pid = GetCellULong(table, "PID", row);
        // Besides marking no real process, 0 would make kill signal the shell's own process group.
        if (pid == 0)
            continue;
        // The name may stand anywhere in the command line: for "upnpd", a row with PID 412 and
        // "/usr/sbin/upnpd -f" gives "kill -s 9 412". A process that fits two names gets two
        // lines.
        for (const std::string& program : programs)
            if (command.find(program) != std::string::npos)
                script << "kill -s 9 " << static_cast<unsigned>(pid) << "\n";
    }
    // If no process matched, the script is empty and SendShellScript drops it.
    SendShellScript(script, 0);
}

// Scripts already pushed are finished texts and keep the format they were built in.
void CGUILogic::OnScriptFormat(bool xml)
{
    m_scriptGenerator.SetXmlFormat(xml);
}

wxString CGUILogic::GetPingCommand() const
{
    // The router runs this line: only a dotted IPv4 address gets into it.
    const wxString stored = const_cast<CGUILogic*>(this)->Settings().GetString("gui_rtt_host");
    // A host name, an empty setting or an address followed by further shell text fails the test
    // and gives way to the fixed address.
    const wxString target = CScriptGenerator::IsValidIPv4(stored) ? stored : wxS("1.1.1.1");
    // The count makes ping end by itself; without one it would go on until stopped.
    return wxS("/bin/ping -c 3 ") + target;
}

// The schedule is read the other way round from the MAC lists: the hours that are not blocked are
// the ones to reboot in.
void CGUILogic::CheckScheduledReboot(int64_t now)
{
    if (!m_rebootSchedule.m_schedEnabled || IsBlockedNow(m_rebootSchedule, static_cast<std::time_t>(now)))
        return;
    // Keeps one marked hour from causing several reboots. After one at 3:00:00, a check at 3:59:59
    // sees 3599 seconds and waits; if the hour from 4:00 is marked too, the next reboot can come
    // at 4:00:01.
    if (now - m_lastRebootTime <= 3600)
        return;
    // Stored before the call, so that a reboot that fails is not tried again at every check.
    m_lastRebootTime = now;
    Reboot(_("Rebooted by scheduler"));
}
