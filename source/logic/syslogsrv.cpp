#include "logic/syslogsrv.h"

#include "core/rtexception.h"
#include "core/textutils.h"
#include "platform/debugtrace.h"
#include "session/commandcode.h"
#include "session/commandresult.h"
#include "session/syslogrecord.h"
#include "sysloglistener/syslogmessage.h"

#include <ctime>
#include <memory>

wxDEFINE_EVENT(wxEVT_SYSLOG_MESSAGE, wxThreadEvent);

namespace
{
wxString WidenWithout(const std::string& text, char drop)
{
    std::string kept;
    kept.reserve(text.size());
    for (const char c : text)
        if (c != drop)
            kept += c;
    return WidenBytes(kept);
}

const char* OptionName(cSysLogOption option)
{
    switch (option)
    {
    case SLOPT_UDP_PORT:
        return "UDP port";
    case SLOPT_3195_PORT:
        return "RFC 3195 port";
    default:
        return "listener choice";
    }
}
} // namespace

CSysLogSrv::CSysLogSrv(wxEvtHandler* owner, int udpPort, int rfc3195Port, int listeners,
                       const std::string& bindAddress)
    : wxThread(wxTHREAD_JOINABLE),
      m_owner(owner),
      m_udpPort(udpPort),
      m_rfc3195Port(rfc3195Port),
      m_listeners(listeners),
      m_bindAddress(bindAddress)
{
}

CSysLogSrv::~CSysLogSrv()
{
    Stop();
}

void CSysLogSrv::Start()
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_started || m_stopping)
            throw CRTException(RTE_SETUP);
    }
    if (Create() != wxTHREAD_NO_ERROR || Run() != wxTHREAD_NO_ERROR)
        throw CRTException(RTE_SETUP);
    m_started = true;
}

void CSysLogSrv::Stop()
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_stopping = true;
        if (m_listener)
            m_listener->RequestStop();
    }
    if (!m_started)
        return;
    m_started = false;
    Wait(wxTHREAD_WAIT_BLOCK);
}

bool CSysLogSrv::TakeSetupError(wxString& text)
{
    std::string error;
    {
        std::lock_guard<std::mutex> hold(m_errorLock);
        if (!m_haveSetupError)
            return false;
        m_haveSetupError = false;
        error.swap(m_setupError);
    }
    text = WidenBytes(error);
    return true;
}

void CSysLogSrv::SetSetupError(const std::string& text)
{
    {
        std::lock_guard<std::mutex> hold(m_errorLock);
        m_setupError = text;
        m_haveSetupError = true;
    }
    PostMessageEvent();
}

void CSysLogSrv::PostMessageEvent()
{
    if (m_owner)
        wxQueueEvent(m_owner, new wxThreadEvent(wxEVT_SYSLOG_MESSAGE, 0));
}

wxThread::ExitCode CSysLogSrv::Entry()
{
    std::unique_ptr<CSysLogListener> listener;
    try
    {
        listener = std::make_unique<CSysLogListener>();
    }
    catch (...)
    {
        SetSetupError("cannot create the syslog listener");
        return nullptr;
    }
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_stopping)
            return nullptr;
        m_listener = listener.get();
    }

    std::string error;
    if (listener->SetBindAddress(m_bindAddress) != SLR_OK)
        error = "bad listen address " + m_bindAddress;
    const std::pair<cSysLogOption, int> options[] = {
        {SLOPT_LISTENERS, m_listeners}, {SLOPT_UDP_PORT, m_udpPort}, {SLOPT_3195_PORT, m_rfc3195Port}};
    for (const auto& o : options)
        if (error.empty() && listener->SetOption(o.first, o.second) != SLR_OK)
            error = std::string("bad ") + OptionName(o.first) + " " + std::to_string(o.second);

    if (error.empty())
    {
        // The listeners that could be bound serve even when another one failed.
        if (listener->SetupListeners(&CSysLogSrv::OnMessage, this) != SLR_OK)
            error = listener->LastError();
        m_boundUdpPort = listener->UdpPort();
        m_bound3195Port = listener->Rfc3195Port();
    }
    if (!error.empty())
        SetSetupError(error);

    if (listener->UdpPort() != 0 || listener->Rfc3195Port() != 0)
    {
        m_listening = true;
        if (listener->Run() != SLR_OK)
            SetSetupError(listener->LastError());
        m_listening = false;
    }
    m_boundUdpPort = 0;
    m_bound3195Port = 0;

    std::lock_guard<std::mutex> hold(m_lock);
    m_listener = nullptr;
    return nullptr;
}

CSysLogRecord CSysLogSrv::MakeRecord(const CSysLogMessage& msg)
{
    CSysLogRecord r;
    r.m_rawText = WidenBytes(msg.m_raw);
    r.m_receiveTime = static_cast<int64_t>(std::time(nullptr));
    r.m_senderAddress = WidenBytes(msg.m_senderAddress);
    r.m_facility = msg.m_facility;
    r.m_severity = msg.m_severity;
    if (msg.m_wellFormed)
    {
        r.m_host = WidenBytes(msg.m_host.empty() ? msg.m_senderAddress : msg.m_host);
        r.m_tag = WidenWithout(msg.m_tag, ':');
        r.m_message = WidenBytes(msg.m_message);
        r.m_eventTime = WidenWithout(msg.m_timestamp, '>');
    }
    else
    {
        r.m_host = r.m_senderAddress;
        r.m_message = r.m_rawText;
    }
    return r;
}

void CSysLogSrv::OnMessage(void* user, const CSysLogMessage& msg)
{
    try
    {
        DebugTrace("On sys log message\n");
        CSysLogSrv* me = static_cast<CSysLogSrv*>(user);
        if (!me)
            return;
        CCommandResult result(CMD_SYSLOG_MESSAGE, 0);
        result.m_sysLog = MakeRecord(msg);
        me->PushResult(result);
        // One event while results wait: the owner takes them all per event.
        if (me->GetResultCount() == 1)
            me->PostMessageEvent();
    }
    catch (...)
    {
    }
}
