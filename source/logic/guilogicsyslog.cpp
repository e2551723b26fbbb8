// CGUILogic: the syslog server and the handling of its messages.
#include "logic/guilogic.h"

#include "core/propertystorage.h"
#include "core/rtexception.h"
#include "logic/iguibind.h"
#include "logic/imainwndhost.h"
#include "logic/syslogpattern.h"
#include "session/commandcode.h"
#include "session/commandresult.h"

#include <wx/intl.h>
#include <wx/log.h>
#include <wx/utils.h>

#include <arpa/inet.h>
#include <netinet/in.h>

namespace
{
const size_t kKeptSyslogMessages = 1024;
const size_t kErasedSyslogMessages = 341;
// The raw text as one line of the log file.
wxString OneLine(wxString text)
{
    while (!text.empty() && (text.Last() == wxS('\n') || text.Last() == wxS('\r')))
        text.RemoveLast();
    text.Replace(wxS("\r\n"), wxS(" "));
    text.Replace(wxS("\r"), wxS(" "));
    text.Replace(wxS("\n"), wxS(" "));
    return text;
}
} // namespace

void CGUILogic::CreateSyslogServer()
{
    if (m_syslogServer)
        StopSyslogServer();
    try
    {
        const int port = Settings().GetSysLogUDPPort();
        wxEvtHandler* owner = m_host.GetEventTarget();
        CSysLogSrv* server = nullptr;
        try
        {
            server = m_syslogFactory ? m_syslogFactory(owner, port) : new CSysLogSrv(owner, port);
        }
        catch (...)
        {
            server = nullptr;
        }
        if (!server)
            throw CRTException(RTE_NO_MEMORY);
        m_syslogServer.reset(server);
        m_syslogServer->Start();
    }
    catch (...)
    {
        m_syslogServer.reset();
        AddAppLogEntry(CAppLogEntry(_("Failed to create syslogd server.")));
    }
}

void CGUILogic::StopSyslogServer()
{
    if (!m_syslogServer)
        return;
    try
    {
        m_syslogServer->Stop();
        LogSyslogSetupError();
    }
    catch (...)
    {
    }
    m_syslogServer.reset();
}

void CGUILogic::LogSyslogSetupError()
{
    wxString error;
    if (m_syslogServer && m_syslogServer->TakeSetupError(error))
        AddAppLogEntry(CAppLogEntry(_("Syslog server: ") + error));
}

bool CGUILogic::IsSyslogFromRouter(const CSysLogRecord& record)
{
    uint32_t router = 0;
    if (!m_routerAddress.Get(m_conParams.m_host, Now(), router))
        return false;
    in_addr sender{};
    return inet_pton(AF_INET, record.m_senderAddress.utf8_str().data(), &sender) == 1 && sender.s_addr == router;
}

void CGUILogic::ProcessSyslogMessages()
{
    if (!m_syslogServer)
        return;
    LogSyslogSetupError();

    // Only what waits now: a sender faster than this loop cannot hold the GUI thread.
    size_t budget = m_syslogServer->GetResultCount();
    CCommandResult result;
    // The server may be replaced by an observer: looked at anew for every result.
    while (budget > 0 && m_syslogServer && m_syslogServer->PopResult(result))
    {
        --budget;
        RunStep(wxTRANSLATE("Syslog message handling"), [&] { HandleSyslogResult(result); });
    }
    // Left over results announce themselves again, as the server does only once: after
    // the timers, paints and input that wait in the main loop.
    if (m_syslogServer && m_syslogServer->GetResultCount() > 0 && !m_syslogRetry.IsRunning())
        m_syslogRetry.StartOnce(1);
}

void CGUILogic::HandleSyslogResult(const CCommandResult& result)
{
    const CSysLogRecord& record = result.m_sysLog;
    if (Settings().GetBool("sl_rt_only_opt", false) && !IsSyslogFromRouter(record))
        return;

    if (m_syslogMessages.size() > kKeptSyslogMessages)
        m_syslogMessages.erase(m_syslogMessages.begin(), m_syslogMessages.begin() + kErasedSyslogMessages);
    m_syslogMessages.push_back(record);

    if (Settings().GetBool("sl_log_enable_autosave", false))
        SaveSyslogRecord(record);
    ApplySyslogActions(record);

    // By index: an observer may register tasks while it is called.
    for (size_t i = 0; i < m_tasks.size(); ++i)
    {
        if (result.m_code != m_tasks[i].m_requestCode && result.m_code != m_tasks[i].m_levelCode)
            continue;
        if (IGUIBind* o = m_tasks[i].m_observer)
        {
            try
            {
                o->OnResult(result);
            }
            catch (...)
            {
            }
        }
    }
}

void CGUILogic::SaveSyslogRecord(const CSysLogRecord& record)
{
    m_syslogFile.SetDisplayName(_("Syslog log"));
    m_syslogFile.SetFolder(Settings().GetString("sl_log_dir"));
    m_syslogFile.SetSizeLimit(Settings().GetInt("sl_log_file_limit", 0));
    m_syslogFile.Write(OneLine(record.m_rawText));
}

void CGUILogic::ApplySyslogActions(const CSysLogRecord& record)
{
    // A reaction acts on the router or this PC: a datagram from anyone else may be forged.
    if (!IsSyslogFromRouter(record))
        return;
    const CPropertyStorage::ActionMap actions = Settings().GetActions();
    for (const auto& item : actions)
    {
        const CSysLogAction& action = item.second;
        if (action.m_reaction == REACT_NONE || action.m_pattern.empty() ||
            !SyslogPatternMatches(record.m_rawText, action.m_pattern))
            continue;
        if (action.m_reaction == REACT_REBOOT)
            Reboot(wxS("Do Action: ") + _("Reboot.") + _("Reason: Syslog message received") + wxS("[") +
                   record.m_rawText + wxS("]"));
        else if (action.m_reaction == REACT_SCRIPT && !action.m_program.empty())
        {
            // One argument, no shell: the path is taken as it is, blanks and all.
            const wchar_t* argv[] = {action.m_program.wc_str(), nullptr};
            long pid = 0;
            {
                wxLogNull quiet;
                pid = wxExecute(argv, wxEXEC_ASYNC);
            }
            if (pid <= 0)
                AddAppLogEntry(CAppLogEntry(_("Failed to start program: ") + action.m_program));
        }
    }
}
