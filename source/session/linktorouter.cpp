#include "session/linktorouter.h"

#include "platform/debugtrace.h"
#include "session/command.h"
#include "session/commandcode.h"
#include "session/ilink.h"
#include "session/linkevents.h"
#include "session/requestdispatcher.h"
#include "session/routertext.h"
#include "core/rtexception.h"
#include "session/telnetlink.h"

#include <wx/event.h>
#include <wx/utils.h>

namespace
{
const int kPassPauses = 10;
const int kPauseMs = 100;
const int kStopWaits = 100;
} // namespace

CLinkToRouter::CLinkToRouter(wxEvtHandler* target)
    : wxThread(wxTHREAD_JOINABLE), m_target(target), m_running(false), m_stop(false), m_started(false)
{
}

CLinkToRouter::~CLinkToRouter()
{
    Stop();
}

void CLinkToRouter::Start(const CConParams& params)
{
    m_params = params;
    if (Create() != wxTHREAD_NO_ERROR)
        throw CRTException(RTE_SETUP);
    SetPriority(wxPRIORITY_MIN);
    if (Run() != wxTHREAD_NO_ERROR)
        throw CRTException(RTE_SETUP);
    m_started = true;
}

void CLinkToRouter::Stop()
{
    if (!m_started)
        return;
    m_started = false;
    m_stop = true;
    PushCommand(CCommand(CMD_STOP, 0));
    for (int i = 0; i < kStopWaits && m_running.load(); ++i)
        wxMilliSleep(kPauseMs);
    Wait();
}

bool CLinkToRouter::TestDestroy()
{
    return m_stop.load() || wxThread::TestDestroy();
}

std::unique_ptr<ILink> CLinkToRouter::CreateLink()
{
    return std::make_unique<CTelnetLink>();
}

std::string CLinkToRouter::GetLastText() const
{
    std::lock_guard<std::mutex> hold(m_lastLock);
    return m_lastText;
}

wxString CLinkToRouter::GetExitDetail() const
{
    std::lock_guard<std::mutex> hold(m_lastLock);
    return m_exitDetail.Clone();
}

wxThread::ExitCode CLinkToRouter::Entry()
{
    m_running = true;
    int code = 0;
    wxString detail;
    std::unique_ptr<ILink> link;
    CRequestDispatcher dispatcher(*this, m_target);
    try
    {
        link = CreateLink();
        link->Init();
        dispatcher.SetLink(link.get());
        link->Connect(m_params);
        dispatcher.Init(ToRouterText(m_params.m_adslStartup), ToRouterText(m_params.m_wirelessStartup));
        while (!TestDestroy() && dispatcher.Step())
            for (int i = 0; i < kPassPauses && !TestDestroy(); ++i)
                wxMilliSleep(kPauseMs);
    }
    catch (const CRTException& e)
    {
        code = e.GetReason();
        detail = e.GetDetail();
    }
    catch (...)
    {
        code = RTE_UNKNOWN;
    }

    {
        std::lock_guard<std::mutex> hold(m_lastLock);
        if (link)
            m_lastText = link->GetTranscript().substr(0, kLastTextMax);
        m_exitDetail = detail.Clone();
    }
    DebugTrace("CLogicManager::ReportThreadExit() Begin()\n");
    if (m_target)
    {
        wxThreadEvent event(wxEVT_LINK_THREAD_EXIT, code);
        event.SetInt(code);
        event.SetExtraLong(static_cast<long>(GetSerial()));
        wxPostEvent(m_target, event);
    }
    wxMilliSleep(10);
    DebugTrace("CLogicManager::ReportThreadExit() End()\n");
    m_running = false;

    try
    {
        dispatcher.ReleaseDrivers();
    }
    catch (...)
    {
    }
    try
    {
        if (link)
            link->Disconnect();
    }
    catch (...)
    {
    }
    return nullptr;
}
