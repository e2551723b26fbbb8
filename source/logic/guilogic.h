#pragma once

#include "core/builtinfilters.h"
#include "core/conparams.h"
#include "core/logfile.h"
#include "core/macentry.h"
#include "core/portforwardrule.h"
#include "logic/applog.h"
#include "logic/pollingtask.h"
#include "logic/routeraddress.h"
#include "logic/syslogsrv.h"
#include "session/iapplog.h"
#include "session/natparams.h"
#include "session/routerresourcemonitor.h"
#include "session/scriptgenerator.h"
#include "session/syslogrecord.h"
#include "smtp/ismtpobserver.h"

#include <wx/timer.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CCommandResult;
class IAppLogView;
class ILinkWorker;
class ILocalPC;
class IMainWndHost;
class ITrayLevelDisplay;
class wxEvtHandler;
class wxSMTP;

// The one object between the windows and the router session: owns the link worker,
// polls it through the task table, judges the levels, sends the router changes and
// keeps the application log. A continuous 10-second timer; GUI thread only.
class CGUILogic : public wxTimer, public IAppLog, public IBuiltInFilters, public ISmtpObserver
{
public:
    // Seconds since 1970.
    typedef std::function<int64_t()> Clock;
    // Makes a (not yet started) link worker that posts its events to the target.
    typedef std::function<ILinkWorker*(wxEvtHandler* target)> LinkFactory;

    static const int kTickMs = 10000;
    static const int kMaxLiveLinks = 10;
    static const int kStallTicks = 60;
    static const int64_t kAnswerTimeout = 180;

    // Null factory, local PC or clock: the real worker, this PC and the system time.
    explicit CGUILogic(IMainWndHost& host, LinkFactory factory = LinkFactory(), ILocalPC* localPC = nullptr,
                       Clock clock = Clock());
    ~CGUILogic() override;

    // The logic's time (seconds since 1970) and its source, which the application log
    // follows; an empty clock is the system time.
    int64_t GetTime() const { return Now(); }
    void SetClock(Clock clock) { m_clock = std::move(clock); }

    // Start-up and shutdown (Stop may run more than once).
    void Start();
    void Stop();
    // The timer's call-back.
    void Notify() override;

    // Router session. CreateLinkToRouter throws CRTException.
    void CreateLinkToRouter(const CConParams& params);
    void DestroyLinkToRouter(int code);
    bool IsConnected() const;
    bool HasLink() const { return m_link != nullptr; }
    // True when the worker with this serial (ILinkWorker::GetSerial) is the current link.
    bool IsCurrentLink(uint64_t serial) const;
    wxString GetRouterHost() const { return m_conParams.m_host; }
    const CConParams& GetConParams() const { return m_conParams; }
    std::string GetLastLinkText() const { return m_lastLinkText; }
    std::string GetADSLUIDescription() const { return m_adslUIDescription; }
    // This PC's address on the router's network (the router host resolved first);
    // empty when there is none.
    wxString GetLocalAddress();
    void CloseProgressDlg();
    void DeleteTrayIcon();
    // The notification-area icon; null when there is none (deleted, or no notification area).
    ITrayLevelDisplay* GetTrayIcon() const { return m_trayIcon.get(); }
    bool HasTrayIcon() const { return m_trayIcon != nullptr; }
    void ShowLogViewer();
    bool HasLogViewer() const { return m_appLog.GetView() != nullptr; }
    void SetAutoConnect(bool on) { m_autoConnect = on; }
    bool GetAutoConnect() const { return m_autoConnect; }
    void SetBaseInterval(int64_t seconds) { m_baseInterval = seconds; }
    int64_t GetBaseInterval() const { return m_baseInterval; }
    // Workers told to stop and not yet released.
    size_t GetAbandonedCount() const { return m_abandoned.size(); }
    int GetLiveLinks() const { return m_liveLinks; }
    int GetResponseCount() const { return m_responseCount; }
    int GetStallTicks() const { return m_stallTicks; }

    // Polling tasks and results.
    void AddTask(CPollingTask task);
    bool FindTaskByObserver(const IGUIBind* observer, CPollingTask& task) const;
    bool FindTaskByCode(int code, CPollingTask& task) const;
    void EnableTask(int code, bool enable);
    void SetConnectionListPeriod(int64_t seconds);
    void RefreshNow();
    void RefreshProperty(int propertyId);
    void ProcessResults();
    void RunScheduler(bool force);
    unsigned GetNatTableMax() const;
    void RequestLevelMaxima();
    void RequestAllTaskData();
    void ResetDisplays();
    int64_t GetTaskInterval(int code) const;
    bool IsRequestSupported(int code) const;
    wxString FormatIpSettings(const wxString& routerText);
    const std::vector<CPollingTask>& GetTasks() const { return m_tasks; }
    const CNatParams& GetNatParams() const { return m_natParams; }
    std::string GetKernelVersion() const { return m_kernelVersion; }
    CRouterResourceMonitor& GetResourceMonitor() { return m_resourceMonitor; }

    // Levels and reactions.
    void CheckLevel(uint8_t percent, CPollingTask& task);
    void DoReaction(CPollingTask& task, bool warning);
    void LogReaction(const CPollingTask& task, bool warning);
    void Reboot(const wxString& reason);
    static wxString GetFlushCommand();
    static wxString GetRebootCommand();
    void UpdateTrayIcon();
    void UpdateStatusBarLevels();
    wxString GetTrayTooltip() const;

    // Router changes.
    void ApplyOptimizations();
    void SendShellScript(const wxString& script, int tag);
    void SendExecXml(const wxString& exec, bool showProgress);
    void ApplyMacAccessList(bool log);
    void CheckMacListHour();
    // The hour of the week by the logic's clock (HourOfWeek), for the schedules' tests.
    int GetHourOfWeek() const;
    void OnScriptResult(const std::string& text, int tag);
    void KillUnusedPrograms(const std::string& text);
    wxString GetPingCommand() const;

    // Port forwarding.
    void SetPortForwardRules(const std::vector<CPortForwardRule>& rules);
    std::vector<CPortForwardRule> GetPortForwardRules() const { return m_portForwardRules; }
    void ToggleRuleEnabled(const wxString& name);
    void ApplyPortForwarding();
    void AutoPortForward();
    void MarkRulesPending();
    void OnPortForwardApplied();
    void ResetPortForwardStatus();
    void SetAutoPortForward(bool on) { m_autoPortForward = on; }
    bool GetAutoPortForward() const { return m_autoPortForward; }

    // Application log.
    void AddAppLogEntry(CAppLogEntry entry, int64_t window = 0);
    void SortAppLog(int column);
    void OnSmtpError(const wxString& text) override;
    void OnWanIp(const std::string& address);
    CAppLog& GetAppLog() { return m_appLog; }
    const CAppLog& GetAppLog() const { return m_appLog; }
    // The open viewer registers itself here (null when it closes).
    void SetLogViewer(IAppLogView* viewer);
    void AddAppLogText(const wxString& text) override;

    // Syslog.
    void CreateSyslogServer();
    void StopSyslogServer();
    void ProcessSyslogMessages();
    // Makes the (not yet started) syslog server for the owner and UDP port; the default
    // listens on every address.
    typedef std::function<CSysLogSrv*(wxEvtHandler* owner, int udpPort)> SyslogFactory;
    void SetSyslogFactory(SyslogFactory factory) { m_syslogFactory = std::move(factory); }
    bool HasSyslogServer() const { return m_syslogServer != nullptr; }
    std::vector<CSysLogRecord>& GetSyslogMessages() { return m_syslogMessages; }

    // Mail.
    void SendMailIfDue();
    void OnMailSent() override;
    // The mail client of the last mail; null before the first.
    wxSMTP* GetMailClient() { return m_smtp.get(); }
    // Called with every new mail client before it starts (tests shorten its waits).
    void SetMailSetUp(std::function<void(wxSMTP&)> setUp) { m_mailSetUp = std::move(setUp); }

    // Built-in filters of the list pages.
    void AddBuiltInFilters(int set, std::vector<CFilter>& filters) override;

private:
    // Runs one step of an entry from a timer or an event (step: an untranslated name):
    // what it throws is logged as "<step> failed: <reason>", the same text at most once
    // an hour, and the caller goes on with its next step.
    void RunStep(const char* step, const std::function<void()>& body);
    void HandleResult(const CCommandResult& result, int64_t now, bool& queueEmptySeen);
    void HandleSyslogResult(const CCommandResult& result);
    int64_t Now() const;
    CPropertyStorage& Settings();
    bool IsConParamsUsable() const;
    // The router host's dotted address; empty when it does not resolve.
    wxString GetRouterAddressText();
    void Push(int code, const wxString& text = wxString());
    void ReleaseAbandoned(bool wait);
    bool DispatchResult(const CCommandResult& result);
    void UpdateLeakMonitor(const CCommandResult& result);
    void DeliverToTasks(const CCommandResult& result, int64_t now);
    CPollingTask* FindTask(int code);
    void SendSynthetic(int code, int value);
    void CheckScheduledReboot(int64_t now);
    void OnScriptFormat(bool xml);
    // Automatic port forwarding.
    void UpdateAutoRuleState(CPortForwardRule& rule, const std::vector<std::string>& allow,
                             const std::vector<std::string>& block, bool allowPolicy, int lowestPort);
    bool RemoveObsoleteAutoRules();
    static bool ProgramInList(const wxString& program, const std::vector<std::string>& list);
    static void RemoveProgramFromList(std::vector<std::string>& list, const wxString& program);
    void StartMailClient();
    void StopMailClient();
    void SaveSyslogRecord(const CSysLogRecord& record);
    void ApplySyslogActions(const CSysLogRecord& record);
    bool IsSyslogFromRouter(const CSysLogRecord& record);
    void LogSyslogSetupError();

    IMainWndHost& m_host;
    LinkFactory m_factory;
    std::unique_ptr<ILocalPC> m_ownLocalPC;
    ILocalPC* m_localPC;
    Clock m_clock;

    ILinkWorker* m_link = nullptr;
    std::vector<ILinkWorker*> m_abandoned;
    std::vector<CPollingTask> m_tasks;
    CConParams m_conParams;
    int64_t m_baseInterval = 10;
    std::unique_ptr<ITrayLevelDisplay> m_trayIcon;
    CAppLog m_appLog;
    CScriptGenerator m_scriptGenerator;
    int m_responseCount = 0;
    int m_lastSeenCount = 0;
    int m_stallTicks = 0;
    int m_liveLinks = 0;
    bool m_autoConnect = true;
    std::string m_lastLinkText;
    int64_t m_lastAnswerTime = 0;
    std::unique_ptr<wxSMTP> m_smtp;
    std::function<void(wxSMTP&)> m_mailSetUp;
    int64_t m_lastMailTime = 0;
    std::vector<CSysLogRecord> m_syslogMessages;
    int64_t m_wanIpTime = 0;
    std::string m_wanIp;
    std::vector<CPortForwardRule> m_portForwardRules;
    bool m_autoPortForward = false;
    int m_lastMacHour = -1;
    CNatParams m_natParams;
    std::string m_kernelVersion;
    CRouterResourceMonitor m_resourceMonitor;
    std::string m_adslUIDescription;
    CMACEntry m_rebootSchedule;
    int64_t m_lastRebootTime = 0;
    CLogFile m_syslogFile;
    int64_t m_lastStatusTime = 0;
    bool m_progressShown = false;
    bool m_stopped = false;
    bool m_inPass = false;
    SyslogFactory m_syslogFactory;
    // The router host's address for the syslog sender test and this PC's address
    // facing the router.
    CRouterAddress m_routerAddress;
    // Last member: stopped and joined before anything else goes.
    std::unique_ptr<CSysLogSrv> m_syslogServer;
    // Announces left-over syslog results from the main loop, not from inside the
    // toolkit's pending-event pass, which would never end under a flood.
    wxTimer m_syslogRetry;
};
