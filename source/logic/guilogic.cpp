#include "logic/guilogic.h"

#include "core/configdata.h"
#include "core/propertystorage.h"
#include "core/rtexception.h"
#include "core/textutils.h"
#include "logic/iguibind.h"
#include "logic/imainwndhost.h"
#include "logic/itrayleveldisplay.h"
#include "logic/resourcenames.h"
#include "logic/systemlocalpc.h"
#include "platform/debugtrace.h"
#include "session/command.h"
#include "session/commandcode.h"
#include "session/commandresult.h"
#include "session/linktorouter.h"
#include "session/routercaps.h"
#include "session/routertext.h"
#include "smtp/smtp.h"

#include <wx/intl.h>

#include <ctime>
#include <exception>

namespace
{
enum { ZONE_BELOW, ZONE_WARNING, ZONE_ALARM };

// A step that keeps failing is logged once in this many seconds.
const int64_t kStepErrorWindow = 3600;

// A level below the warning level but at or above a lower alarm level counts as alarm.
int Zone(uint8_t percent, const CProperty& p)
{
    if (percent >= p.m_warnLevel && percent < p.m_alarmLevel)
        return ZONE_WARNING;
    if (percent >= p.m_alarmLevel)
        return ZONE_ALARM;
    return ZONE_BELOW;
}

// One line per "\n\n" and no carriage returns.
wxString Clean(wxString text)
{
    text.Replace(wxS("\n\n"), wxS("\n"));
    text.Replace(wxS("\r"), wxEmptyString);
    return text;
}

wxString RegexEscaped(const std::string& text)
{
    wxString out;
    for (char c : text)
    {
        if (!isalnum(static_cast<unsigned char>(c)))
            out += wxS('\\');
        out += wxUniChar(static_cast<unsigned char>(c));
    }
    return out;
}
} // namespace

CGUILogic::CGUILogic(IMainWndHost& host, LinkFactory factory, ILocalPC* localPC, Clock clock)
    : m_host(host), m_factory(std::move(factory)), m_localPC(localPC), m_clock(std::move(clock)),
      m_appLog([this] { return Now(); }), m_scriptGenerator(&m_host.GetConfig(), this), m_resourceMonitor(m_clock),
      m_rebootSchedule(true), m_syslogFile(&m_appLog, m_clock)
{
    if (!m_factory)
        m_factory = [](wxEvtHandler* target) -> ILinkWorker* { return new CLinkToRouter(target); };
    if (!m_localPC)
    {
        m_ownLocalPC = std::make_unique<CSystemLocalPC>();
        m_localPC = m_ownLocalPC.get();
    }
    m_rebootSchedule.m_schedEnabled = false;
    m_syslogRetry.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
        wxEvtHandler* target = m_host.GetEventTarget();
        if (m_syslogServer && target && m_syslogServer->GetResultCount() > 0)
            wxQueueEvent(target, new wxThreadEvent(wxEVT_SYSLOG_MESSAGE, 0));
    });
    m_appLog.SetSettings(&m_host.GetSettings());
    m_resourceMonitor.Init(this);
    m_trayIcon = m_host.CreateTrayIcon();
}

CGUILogic::~CGUILogic()
{
    CloseProgressDlg();
    Stop();
    DeleteTrayIcon();
}

int64_t CGUILogic::Now() const
{
    return m_clock ? m_clock() : static_cast<int64_t>(std::time(nullptr));
}

CPropertyStorage& CGUILogic::Settings()
{
    return m_host.GetSettings();
}

void CGUILogic::RunStep(const char* step, const std::function<void()>& body)
{
    wxString reason;
    try
    {
        body();
        return;
    }
    catch (const CRTException& e)
    {
        reason = e.GetText();
        if (reason.empty())
            reason = wxString::Format(_("error %d"), e.GetReason());
    }
    catch (const std::exception& e)
    {
        reason = wxString::FromUTF8(e.what());
        if (reason.empty())
            reason = WidenBytes(e.what());
    }
    catch (...)
    {
        reason = _("unknown error");
    }
    try
    {
        AddAppLogEntry(CAppLogEntry(wxString::Format(_("%s failed: %s"), wxGetTranslation(step), reason)),
                       kStepErrorWindow);
    }
    catch (...)
    {
    }
}

void CGUILogic::Start()
{
    UpdateTrayIcon();
    UpdateStatusBarLevels();
    m_autoPortForward = Settings().GetBool("pf_auto", false);
    m_portForwardRules = Settings().LoadPortForward();
    wxTimer::Start(kTickMs, wxTIMER_CONTINUOUS);
    AddAppLogEntry(CAppLogEntry(_("Program started")));
    CreateSyslogServer();
    StartMailClient();
    ResetPortForwardStatus();
    CPollingTask flush(CMD_ROUTE_FLUSH, CMD_ROUTE_FLUSH, nullptr, 3600);
    flush.m_enabled = false;
    AddTask(flush);
    m_stopped = false;
}

void CGUILogic::Stop()
{
    if (m_stopped)
        return;
    if (IsRunning())
        wxTimer::Stop();
    DestroyLinkToRouter(0);
    StopSyslogServer();
    StopMailClient();
    ReleaseAbandoned(true);
    DeleteTrayIcon();
    m_stopped = true;
}

bool CGUILogic::IsConParamsUsable() const
{
    return m_conParams.m_port != 0 && !m_conParams.m_host.empty() && !m_conParams.m_user.empty();
}

void CGUILogic::Notify()
{
    RunStep(wxTRANSLATE("Release of stopped router links"), [this] { ReleaseAbandoned(false); });
    if (m_responseCount == m_lastSeenCount)
        ++m_stallTicks;
    else
    {
        m_lastSeenCount = m_responseCount;
        m_stallTicks = 0;
    }

    if (IsConParamsUsable())
    {
        try
        {
            if (!m_link)
            {
                m_stallTicks = 0;
                if (m_autoConnect)
                    CreateLinkToRouter(m_conParams);
            }
            else if (m_stallTicks > kStallTicks && m_liveLinks < kMaxLiveLinks)
            {
                // A hung worker is told to stop and left to end by itself.
                m_link->PushCommand(CCommand(CMD_STOP, 0));
                m_abandoned.push_back(m_link);
                m_link = nullptr;
                m_stallTicks = 0;
                if (m_autoConnect)
                    CreateLinkToRouter(m_conParams);
            }
        }
        catch (...)
        {
        }
    }

    RunStep(wxTRANSLATE("Mail check"), [this] { SendMailIfDue(); });
    RunStep(wxTRANSLATE("Automatic port forwarding"), [this] { AutoPortForward(); });
    RunStep(wxTRANSLATE("MAC list renewal"), [this] { CheckMacListHour(); });
}

void CGUILogic::ReleaseAbandoned(bool wait)
{
    for (size_t i = 0; i < m_abandoned.size();)
    {
        ILinkWorker* worker = m_abandoned[i];
        if (wait || !worker->IsRunning())
        {
            worker->Stop();
            delete worker;
            m_abandoned.erase(m_abandoned.begin() + i);
        }
        else
            ++i;
    }
}

void CGUILogic::CreateLinkToRouter(const CConParams& params)
{
    const CConParams copy = params;
    // The old link goes first, so one that answered is logged as destroyed.
    if (m_link)
        DestroyLinkToRouter(0);
    m_responseCount = 0;
    m_lastAnswerTime = Now();
    m_conParams = copy;
    m_conParams.m_adslStartup = m_host.GetConfig().GetADSLTweak();

    ILinkWorker* worker = nullptr;
    try
    {
        worker = m_factory(m_host.GetEventTarget());
    }
    catch (...)
    {
        worker = nullptr;
    }
    if (!worker)
        throw CRTException(RTE_NO_MEMORY);
    m_host.SetTitleStatus(_("Connecting to: ") + m_conParams.m_host);
    m_link = worker;
    // A link made after Stop is ended by the next Stop.
    m_stopped = false;
    // Counted before it starts: a worker that failed to start is still destroyed once.
    ++m_liveLinks;
    m_link->Start(m_conParams);
}

void CGUILogic::DestroyLinkToRouter(int code)
{
    // Also the thread-exit event's handler: a failing page never keeps the link.
    ResetRouterCaps(g_routerCaps);
    m_adslUIDescription.clear();
    RunStep(wxTRANSLATE("Display reset"), [this] {
        CloseProgressDlg();
        ResetDisplays();
    });
    m_lastAnswerTime = Now();

    if (m_link)
    {
        ILinkWorker* worker = m_link;
        m_link = nullptr;
        // The transcript is complete only once the worker has ended.
        wxString detail;
        RunStep(wxTRANSLATE("Router link stop"), [this, worker, &detail] {
            worker->Stop();
            m_lastLinkText = worker->GetLastText();
            detail = worker->GetExitDetail();
        });
        --m_liveLinks;
        delete worker;

        // The worker's own reason, when it has one, says more than its code.
        wxString text;
        if (m_responseCount != 0)
        {
            text = _("Router connection destroyed");
            if (!detail.empty())
                text += wxS(": ") + detail;
        }
        else
        {
            text = _("Not connected");
            if (code != 0)
                text += wxS(": ") + (detail.empty() ? GetLinkErrorText(code) : detail);
        }
        AddAppLogEntry(CAppLogEntry(text));
        m_host.SetTitleStatus(text);
    }
    m_responseCount = 0;
    m_lastSeenCount = 0;
    DebugTrace("CGUILogic::DestroyLinkToRouter() End()\n");
}

bool CGUILogic::IsCurrentLink(uint64_t serial) const
{
    return m_link != nullptr && m_link->GetSerial() == serial;
}

bool CGUILogic::IsConnected() const
{
    return m_link != nullptr && m_responseCount != 0;
}

wxString CGUILogic::GetRouterAddressText()
{
    return m_routerAddress.GetDotted(m_conParams.m_host, Now());
}

wxString CGUILogic::GetLocalAddress()
{
    const wxString router = GetRouterAddressText();
    return router.empty() ? wxString() : m_localPC->GetLocalIPFor(router);
}

void CGUILogic::CloseProgressDlg()
{
    if (!m_progressShown)
        return;
    m_progressShown = false;
    m_host.CloseProgress();
}

void CGUILogic::DeleteTrayIcon()
{
    m_trayIcon.reset();
}

void CGUILogic::ShowLogViewer()
{
    try
    {
        m_host.ShowLogViewer();
    }
    catch (...)
    {
    }
}

void CGUILogic::SetLogViewer(IAppLogView* viewer)
{
    m_appLog.SetView(viewer);
}

void CGUILogic::AddBuiltInFilters(int set, std::vector<CFilter>& filters)
{
    if (set == 1)
    {
        const std::vector<std::string> ips = m_localPC->GetLocalIPs();
        if (ips.empty())
            return;
        wxString pattern = wxS("^(");
        for (size_t i = 0; i < ips.size(); ++i)
            pattern += (i ? wxS("|") : wxS("")) + RegexEscaped(ips[i]);
        pattern += wxS(")$");
        CFilter filter;
        filter.m_builtIn = true;
        filter.m_name = _("From My PC");
        filter.m_rules.emplace_back(4, 7, pattern);
        filters.push_back(filter);
    }
    else if (set == 2)
    {
        CFilter filter;
        filter.m_builtIn = true;
        filter.m_name = _("From Router");
        filter.m_rules.emplace_back(3, 3, m_conParams.m_host);
        filters.push_back(filter);
    }
}

// ---- polling tasks ----

void CGUILogic::Push(int code, const wxString& text)
{
    if (m_link)
        m_link->PushCommand(CCommand(code, 0, text));
}

void CGUILogic::AddTask(CPollingTask task)
{
    task.m_lastRun = 0;
    if (task.m_store)
        task.UpdateProperty();
    m_tasks.push_back(task);
}

bool CGUILogic::FindTaskByObserver(const IGUIBind* observer, CPollingTask& task) const
{
    for (const CPollingTask& t : m_tasks)
        if (t.m_observer == observer)
        {
            task = t;
            return true;
        }
    return false;
}

CPollingTask* CGUILogic::FindTask(int code)
{
    for (CPollingTask& t : m_tasks)
        if (t.m_requestCode == code || t.m_levelCode == code)
            return &t;
    return nullptr;
}

bool CGUILogic::FindTaskByCode(int code, CPollingTask& task) const
{
    CPollingTask* found = const_cast<CGUILogic*>(this)->FindTask(code);
    if (found)
        task = *found;
    return found != nullptr;
}

void CGUILogic::EnableTask(int code, bool enable)
{
    if (CPollingTask* t = FindTask(code))
        t->m_enabled = enable;
}

void CGUILogic::SetConnectionListPeriod(int64_t seconds)
{
    if (CPollingTask* t = FindTask(CMD_CONN_LIST))
        t->m_period = seconds;
}

void CGUILogic::RefreshNow()
{
    if (!m_link)
        return;
    EnableTask(CMD_IFCONFIG, true);
    RunScheduler(true);
}

void CGUILogic::RefreshProperty(int propertyId)
{
    if (!m_link)
    {
        m_host.ConnectToRouter();
        return;
    }
    for (const CPollingTask& t : m_tasks)
        if (t.m_propertyId == propertyId)
        {
            Push(t.m_levelCode);
            return;
        }
}

void CGUILogic::RequestLevelMaxima()
{
    if (!m_link)
        return;
    for (const CPollingTask& t : m_tasks)
        if (t.m_enabled && t.m_propertyId != 0 && t.m_requestCode != t.m_levelCode)
            Push(t.m_requestCode);
}

void CGUILogic::RequestAllTaskData()
{
    if (!m_link)
        return;
    for (const CPollingTask& t : m_tasks)
        if (t.m_requestCode != t.m_levelCode)
        {
            Push(t.m_requestCode);
            Push(t.m_levelCode);
        }
}

unsigned CGUILogic::GetNatTableMax() const
{
    CPollingTask task;
    return FindTaskByCode(CMD_NAT_MAX, task) ? task.m_maximum : 1;
}

int64_t CGUILogic::GetTaskInterval(int code) const
{
    return code == CMD_CONN_LIST ? m_baseInterval * 10 : m_baseInterval;
}

void CGUILogic::ResetDisplays()
{
    MarkRulesPending();
    for (size_t i = 0; i < m_tasks.size(); ++i)
    {
        m_tasks[i].m_value = 0;
        if (IGUIBind* o = m_tasks[i].m_observer)
        {
            o->OnValue(0);
            o->OnText(wxString());
            o->OnReset();
        }
    }
    m_wanIp.clear();
    m_wanIpTime = 0;
    UpdateTrayIcon();
    UpdateStatusBarLevels();
}

bool CGUILogic::IsRequestSupported(int code) const
{
    switch (code)
    {
    case CMD_NAT_MAX:
    case CMD_NAT_USED:
        return g_routerCaps.nat_usage;
    case CMD_MEM_TOTAL:
    case CMD_MEM_USED:
        return g_routerCaps.mem_usage;
    case CMD_ROUTE_MAX:
    case CMD_ROUTE_USED:
        return g_routerCaps.rt_usage;
    case CMD_CPU_USAGE:
        return g_routerCaps.cpu_usage;
    case CMD_CONN_LIST:
        return g_routerCaps.con_list;
    case CMD_IF_STATS:
        return g_routerCaps.bandwidth;
    case CMD_RUN_COMMAND:
        return g_routerCaps.ping;
    default:
        return true;
    }
}

void CGUILogic::RunScheduler(bool force)
{
    if (!m_link)
        return;
    const int64_t now = Now();
    for (size_t i = 0; i < m_tasks.size(); ++i)
    {
        if (m_tasks[i].m_store && m_tasks[i].m_store->HasChanged(m_tasks[i].m_propertyId, m_tasks[i].m_property))
            m_tasks[i].UpdateProperty();
        // Taken after the observer calls, which may register tasks.
        CPollingTask& t = m_tasks[i];
        if (!t.m_enabled || !IsRequestSupported(t.m_requestCode) || !IsRequestSupported(t.m_levelCode))
            continue;
        if (t.m_maximum != 0 || t.m_propertyId == 0)
        {
            if (force || now >= t.m_lastRun + t.m_period + GetTaskInterval(t.m_levelCode))
            {
                Push(t.m_levelCode, t.m_levelCode == CMD_RUN_COMMAND ? GetPingCommand() : wxString());
                // The flush gives no result: stamped here, or it would go out every run.
                if (t.m_levelCode == CMD_ROUTE_FLUSH)
                    t.m_lastRun = now;
            }
        }
        else
        {
            Push(t.m_requestCode);
            if (t.m_levelCode != t.m_requestCode)
                Push(t.m_levelCode);
        }
    }
    if (now - m_wanIpTime > 3600)
        Push(CMD_WAN_IP);

    const int statusInterval = Settings().GetInt("applog_int", -1);
    if (statusInterval != -1 && now - m_lastStatusTime > statusInterval)
    {
        if (IsConnected())
            m_host.ReportPagesStatus();
        m_lastStatusTime = now;
    }
    CheckScheduledReboot(now);
}

void CGUILogic::ProcessResults()
{
    if (!m_link || m_inPass)
        return;
    // Cleared also when an observer throws, so the next pass runs.
    struct PassFlag
    {
        explicit PassFlag(bool& flag) : m_flag(flag) { m_flag = true; }
        ~PassFlag() { m_flag = false; }
        bool& m_flag;
    } inPass(m_inPass);
    const int64_t now = Now();
    bool queueEmptySeen = false;
    CCommandResult result;
    while (m_link && m_link->PopResult(result))
        RunStep(wxTRANSLATE("Router result handling"), [&] { HandleResult(result, now, queueEmptySeen); });
    RunStep(wxTRANSLATE("Level display"), [this] {
        UpdateTrayIcon();
        UpdateStatusBarLevels();
    });
    if (queueEmptySeen)
        RunStep(wxTRANSLATE("Polling scheduler"), [this] { RunScheduler(false); });
}

// One result of the pass; queueEmptySeen stays set for the rest of the pass.
void CGUILogic::HandleResult(const CCommandResult& result, int64_t now, bool& queueEmptySeen)
{
    if (m_responseCount++ == 0)
    {
        AddAppLogEntry(CAppLogEntry(_("Router connection established")));
        m_host.SetTitleStatus(_("Connected to ") + m_conParams.m_host);
        m_host.UpdateHelpPanel();
    }
    if (now - m_lastAnswerTime > kAnswerTimeout)
    {
        AddAppLogEntry(CAppLogEntry(_("Router not answear to requests, try to reconnect")));
        DestroyLinkToRouter(0);
    }
    UpdateLeakMonitor(result);
    if (result.m_code == CMD_QUEUE_EMPTY)
        queueEmptySeen = true;
    const bool consumed = DispatchResult(result);
    if (result.m_text.size() > 10 || result.m_value != 0)
        m_lastAnswerTime = now;
    if (queueEmptySeen || consumed)
        return;
    DeliverToTasks(result, now);
}

void CGUILogic::DeliverToTasks(const CCommandResult& result, int64_t now)
{
    // By index: an observer may register tasks while it is called.
    for (size_t i = 0; i < m_tasks.size(); ++i)
    {
        if (result.m_code != m_tasks[i].m_requestCode && result.m_code != m_tasks[i].m_levelCode)
            continue;
        // Observers may register tasks, which moves the table: the task is always
        // reached through its index after a call.
        IGUIBind* o = m_tasks[i].m_observer;
        if (o)
            o->OnResult(result);
        if (result.m_code == m_tasks[i].m_requestCode)
        {
            m_tasks[i].m_lastRun = now;
            m_tasks[i].SetMaximum(static_cast<unsigned>(result.m_value));
            if (m_tasks[i].m_requestCode == m_tasks[i].m_levelCode)
            {
                m_tasks[i].m_value = static_cast<unsigned>(result.m_value2);
                if (o)
                    o->OnValue(m_tasks[i].m_value);
            }
            if (!result.m_text.empty())
            {
                wxString text = FromRouterText(result.m_text);
                if (result.m_code == CMD_IFCONFIG)
                    text = FormatIpSettings(text);
                if (o)
                    o->OnText(text);
                if (m_tasks[i].m_oneShot)
                    m_tasks[i].m_enabled = false;
            }
        }
        else
        {
            CPollingTask& t = m_tasks[i];
            t.m_lastRun = now;
            if (t.m_maximum == 0)
                continue;
            const uint8_t oldPercent = CPollingTask::Percent(t.m_value, t.m_maximum);
            const uint8_t newPercent = CPollingTask::Percent(static_cast<unsigned>(result.m_value), t.m_maximum);
            if (oldPercent == newPercent || Zone(oldPercent, t.m_property) == Zone(newPercent, t.m_property))
                ++t.m_zoneCount;
            else
                t.m_zoneCount = 0;
            t.m_value = static_cast<unsigned>(result.m_value);
            if (o)
                o->OnValue(m_tasks[i].m_value);
            CheckLevel(newPercent, m_tasks[i]);
        }
    }
}

bool CGUILogic::DispatchResult(const CCommandResult& result)
{
    const std::string& text = result.m_text;
    switch (result.m_code)
    {
    case CMD_RUN_SCRIPT:
        OnScriptResult(text, result.m_param);
        return true;
    case CMD_WIRELESS_UI:
        ParseWirelessUICaps(text, g_routerCaps);
        if (text.empty())
            m_host.RemoveWirelessTab();
        m_host.CreateCapabilityTabs();
        EnableTask(CMD_WIRELESS_STATUS, !text.empty());
        return true;
    case CMD_WAN_IP:
        if (!text.empty())
        {
            m_wanIpTime = Now();
            OnWanIp(text);
        }
        return true;
    case CMD_NF_TIMEOUTS:
        m_natParams = result.m_natParams;
        return true;
    case CMD_ADSL_UI:
        ParseADSLUICaps(text, g_routerCaps);
        m_adslUIDescription = text;
        m_host.CreateCapabilityTabs();
        return true;
    case CMD_ADSL_EXEC:
        CloseProgressDlg();
        return true;
    case CMD_KERNEL_VERSION:
        m_kernelVersion = text;
        EnableTask(CMD_ROUTE_FLUSH, true);
        return true;
    case CMD_PROCESS_LIST:
        KillUnusedPrograms(text);
        return true;
    case CMD_CAPABILITIES:
        ParseShellCaps(text, g_routerCaps);
        OnScriptFormat(g_routerCaps.script_format_xml);
        m_host.CreateCapabilityTabs();
        return true;
    case CMD_INIT_DONE:
        ApplyOptimizations();
        return true;
    default:
        return false;
    }
}

void CGUILogic::UpdateLeakMonitor(const CCommandResult& result)
{
    if (!g_routerCaps.nat_usage || !g_routerCaps.mem_usage || !g_routerCaps.rt_usage)
        return;
    CProperty nat;
    Settings().GetProperty(PROP_NAT, nat);
    m_resourceMonitor.SetLeakRepair(nat.m_repair);
    const bool allowChange = Settings().GetNATSizeOpt();
    bool flag = false;
    wxString command;
    m_resourceMonitor.OnResult(result, flag, command, allowChange);
    if (result.m_code == CMD_NAT_USED)
    {
        if (CPollingTask* t = FindTask(CMD_ROUTE_MAX))
            if (t->m_observer)
                t->m_observer->OnValue(m_resourceMonitor.GetRouteStats().m_activeObjs);
        UpdateStatusBarLevels();
    }
    if (!command.empty() && (allowChange || flag))
    {
        if (m_link)
            m_link->PushCommand(CCommand(CMD_RUN_SCRIPT, 0, command));
        RequestAllTaskData();
    }
    if (m_resourceMonitor.HasChanged())
        if (CPollingTask* t = FindTask(CMD_RESOURCE_STATE))
            if (t->m_observer)
                t->m_observer->OnText(wxString::FromUTF8(m_resourceMonitor.BuildStateXml()));
}

wxString CGUILogic::FormatIpSettings(const wxString& routerText)
{
    wxString out = _("Router IP settings:") + wxS("\n\n");
    if (!m_wanIp.empty())
        out += _("Router WAN (external) IP:") + wxS(" ") + FromRouterText(m_wanIp) + wxS("\n\n");
    out += routerText + wxS("\n");
    out += _("Local IP settings:") + wxS("\n\n");
    try
    {
        out += Clean(m_localPC->GetIpconfigOutput()) + wxS("\n");
        out += _("Local routing table:") + wxS("\n\n");
        out += Clean(m_localPC->GetRoutePrintOutput());
    }
    catch (const CRTException&)
    {
        // another query runs; the page asks again on its next refresh
    }
    return out;
}

void CGUILogic::SendSynthetic(int code, int value)
{
    if (CPollingTask* t = FindTask(code))
        if (t->m_observer)
        {
            CCommandResult r(code, 0);
            r.m_value = value;
            t->m_observer->OnResult(r);
        }
}

// ---- levels and reactions ----

void CGUILogic::CheckLevel(uint8_t percent, CPollingTask& task)
{
    if (task.m_zoneCount < 10)
        return;
    // The task's state is settled before the reaction runs: a reboot resets the
    // displays, and an observer called there may register tasks and move the table.
    const CProperty& p = task.m_property;
    const int zone = Zone(percent, p);
    if (zone == ZONE_WARNING)
    {
        if (p.m_warnReaction != REACT_NONE)
            task.m_zoneCount = 0;
        task.m_warningFired = true;
        DoReaction(task, true);
        return;
    }
    if (zone == ZONE_BELOW)
        return;
    const bool warning = !task.m_warningFired && p.m_warnReaction != REACT_NONE;
    task.m_warningFired = warning;
    task.m_zoneCount = 0;
    DoReaction(task, warning);
}

void CGUILogic::LogReaction(const CPollingTask& task, bool warning)
{
    const int reaction = warning ? task.m_property.m_warnReaction : task.m_property.m_alarmReaction;
    if (reaction != REACT_NONE)
        AddAppLogEntry(CAppLogEntry(task.m_propertyId, reaction));
}

void CGUILogic::DoReaction(CPollingTask& task, bool warning)
{
    LogReaction(task, warning);
    const int reaction = warning ? task.m_property.m_warnReaction : task.m_property.m_alarmReaction;
    const int id = task.m_propertyId;
    wxString script;
    switch (reaction)
    {
    case REACT_FLUSH:
        script = GetFlushCommand();
        if (id == PROP_NAT)
            ++m_resourceMonitor.GetNatStats().m_repairCount;
        else if (id == PROP_ROUTING)
            ++m_resourceMonitor.GetRouteStats().m_repairCount;
        break;
    case REACT_REBOOT:
        script = GetRebootCommand();
        ResetDisplays();
        if (id == PROP_NAT)
            ++m_resourceMonitor.GetNatStats().m_rebootCount;
        else if (id == PROP_ROUTING)
            ++m_resourceMonitor.GetRouteStats().m_rebootCount;
        else if (id == PROP_MEMORY)
            m_resourceMonitor.CountMemReboot();
        else if (id == PROP_CPU)
            m_resourceMonitor.CountCpuReboot();
        break;
    case REACT_SCRIPT:
        script = warning ? task.m_property.m_warnScript : task.m_property.m_alarmScript;
        RequestAllTaskData();
        break;
    default:
        break;
    }
    if (!script.empty())
        SendShellScript(script, 0);
}

void CGUILogic::Reboot(const wxString& reason)
{
    AddAppLogEntry(CAppLogEntry(PROP_NONE, REACT_REBOOT, reason));
    SendShellScript(GetRebootCommand(), 0);
}

wxString CGUILogic::GetFlushCommand()
{
    return wxS("echo 1 > /proc/sys/net/ipv4/route/flush");
}

wxString CGUILogic::GetRebootCommand()
{
    return wxS("reboot");
}

void CGUILogic::UpdateStatusBarLevels()
{
    const int count = m_host.GetStatusFieldCount();
    if (count < 0)
        return;
    std::vector<const CPollingTask*> levels;
    for (const CPollingTask& t : m_tasks)
        if (t.IsLevelTask())
            levels.push_back(&t);
    if (levels.empty())
        return;
    if (count != static_cast<int>(levels.size()))
    {
        std::vector<int> widths;
        for (const CPollingTask* t : levels)
            widths.push_back(t->m_propertyId == PROP_CPU ? 100 : 230);
        m_host.SetStatusFields(widths);
    }
    for (size_t i = 0; i < levels.size(); ++i)
    {
        m_host.SetStatusText(static_cast<int>(i), wxString());
        m_host.SetStatusText(static_cast<int>(i), levels[i]->GetLevelText());
    }
}

wxString CGUILogic::GetTrayTooltip() const
{
    wxString tip;
    for (const CPollingTask& t : m_tasks)
    {
        if (!t.IsLevelTask())
            continue;
        if (!tip.empty())
            tip += wxS("\n");
        tip += GetPropertyName(t.m_propertyId) + wxS(": ");
        if (t.m_maximum == 0)
            tip += _("n/a");
        else
            tip += wxString::Format(wxS("%.2u%%"), unsigned(t.GetPercent()));
    }
    return tip;
}

void CGUILogic::UpdateTrayIcon()
{
    if (!m_trayIcon)
        return;
    const CPollingTask* shown = nullptr;
    for (const CPollingTask& t : m_tasks)
        if (t.m_propertyId == PROP_NAT)
        {
            shown = &t;
            break;
        }
    if (!shown)
        for (const CPollingTask& t : m_tasks)
            if (t.IsLevelTask())
            {
                shown = &t;
                break;
            }
    const CPollingTask empty;
    m_trayIcon->ShowLevel(shown ? *shown : empty, GetTrayTooltip());
}

// ---- application log ----

void CGUILogic::AddAppLogEntry(CAppLogEntry entry, int64_t window)
{
    m_appLog.Add(entry, window);
}

void CGUILogic::SortAppLog(int column)
{
    m_appLog.Sort(column);
}

void CGUILogic::AddAppLogText(const wxString& text)
{
    AddAppLogEntry(CAppLogEntry(text));
}

void CGUILogic::OnSmtpError(const wxString& text)
{
    // From the mail client's socket and timer events.
    try
    {
        AddAppLogEntry(CAppLogEntry(_("SMTP Error") + wxS(": ") + text));
    }
    catch (...)
    {
    }
}

void CGUILogic::OnWanIp(const std::string& address)
{
    if (address == m_wanIp)
        return;
    m_wanIp = address;
    AddAppLogEntry(CAppLogEntry(_("Router WAN (external) IP:") + wxS(" ") + FromRouterText(address)));
}
