// CGUILogic: the changes it makes on the router.
#include "logic/guilogic.h"

#include "core/propertystorage.h"
#include "logic/iguibind.h"
#include "logic/imainwndhost.h"
#include "session/command.h"
#include "session/commandcode.h"
#include "session/ilinkworker.h"
#include "session/routercaps.h"

#include <wx/intl.h>

#include <arpa/inet.h>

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
    CloseProgressDlg();
    if (showProgress)
    {
        m_host.ShowProgress(_("Operation in progress, sending commands to the router"));
        m_progressShown = true;
    }
    if (!exec.empty())
        m_link->PushCommand(CCommand(CMD_ADSL_EXEC, 2, exec));
}

void CGUILogic::ApplyOptimizations()
{
    try
    {
        m_rebootSchedule.m_schedEnabled = Settings().GetBool("sched_reboot_enbl", false);
        ScheduleFromText(m_rebootSchedule, Settings().GetSchedReboot());
    }
    catch (...)
    {
    }
    m_resourceMonitor.Reset();
    if (!m_link)
        return;
    Push(CMD_ROUTER_MAC);
    if (g_routerCaps.TCPNAT_settings)
        Push(CMD_NF_TIMEOUTS);
    Push(CMD_KERNEL_VERSION);
    RequestLevelMaxima();
}

void CGUILogic::ApplyMacAccessList(bool)
{
}

void CGUILogic::CheckMacListHour()
{
}

void CGUILogic::OnScriptResult(const std::string&, int)
{
    CloseProgressDlg();
}

void CGUILogic::KillUnusedPrograms(const std::string&)
{
}

void CGUILogic::OnScriptFormat(bool)
{
}

wxString CGUILogic::GetPingCommand() const
{
    // The router runs this line: only a dotted IPv4 address gets into it.
    const wxString stored = const_cast<CGUILogic*>(this)->Settings().GetString("gui_rtt_host");
    in_addr address;
    const std::string text = stored.ToStdString();
    const wxString target = !text.empty() && inet_pton(AF_INET, text.c_str(), &address) == 1 ? stored : wxS("1.1.1.1");
    return wxS("/bin/ping -c 3 ") + target;
}

void CGUILogic::CheckScheduledReboot(int64_t now)
{
    if (!m_rebootSchedule.m_schedEnabled || IsBlockedNow(m_rebootSchedule, static_cast<std::time_t>(now)))
        return;
    if (now - m_lastRebootTime <= 3600)
        return;
    m_lastRebootTime = now;
    Reboot(_("Rebooted by scheduler"));
}
