#include "session/requestdispatcher.h"

#include "session/adslmodem.h"
#include "session/command.h"
#include "session/commandcode.h"
#include "session/commandqueue.h"
#include "session/commandresult.h"
#include "session/ilink.h"
#include "session/linkevents.h"
#include "session/routertext.h"
#include "core/rtexception.h"
#include "session/shellcmdprocessor.h"
#include "session/wirelesshw.h"

#include <wx/event.h>
#include <wx/utils.h>

namespace
{
const int kPauseMs = 10;
} // namespace

CRequestDispatcher::CRequestDispatcher(CCommandQueue& queue, wxEvtHandler* target)
    : m_link(nullptr), m_queue(queue), m_target(target)
{
}

CRequestDispatcher::~CRequestDispatcher()
{
    ReleaseDrivers();
}

void CRequestDispatcher::PostResult(const CCommandResult& result)
{
    m_queue.PushResult(result);
    if (m_target)
    {
        wxThreadEvent event(wxEVT_LINK_RESULT, result.m_code);
        wxPostEvent(m_target, event);
    }
    wxMilliSleep(kPauseMs);
}

void CRequestDispatcher::Init(const std::string& adslStartup, const std::string& wirelessStartup)
{
    if (!m_link)
        throw CRTException(RTE_SOCKET);
    m_processor = CShellCmdProcessor::Create(*m_link);
    if (!m_processor)
        throw CRTException(RTE_NO_PROCESSOR);

    CCommandResult caps(CMD_CAPABILITIES, 0);
    caps.m_text = m_processor->GetCapabilities();
    PostResult(caps);
    m_processor->RunStartupScript();

    m_adsl = m_processor->CreateADSLModem();
    if (!m_adsl)
        m_adsl = CADSLModem::Detect(*m_link);
    if (m_adsl)
    {
        CCommandResult ui(CMD_ADSL_UI, 0);
        ui.m_text = m_adsl->GetUIDescription();
        PostResult(ui);
        if (!adslStartup.empty())
            m_adsl->ApplyStartup(adslStartup);
    }

    m_wireless = m_processor->CreateWirelessHW();
    if (!m_wireless)
        m_wireless = CWirelessHW::Detect(*m_link);
    if (m_wireless)
    {
        CCommandResult ui(CMD_WIRELESS_UI, 0);
        ui.m_text = m_wireless->GetUIDescription();
        PostResult(ui);
        if (!wirelessStartup.empty())
            m_wireless->ApplyStartup(wirelessStartup);
    }

    PostResult(CCommandResult(CMD_INIT_DONE, 0));
}

bool CRequestDispatcher::Step()
{
    CCommand request;
    while (m_queue.PopCommand(request))
    {
        if (request.m_code == CMD_STOP)
            return false;
        CCommandResult result(request.m_code, request.m_param);
        bool handled = false;
        switch (request.m_code)
        {
        case CMD_WIRELESS_STATUS:
            QueryWireless(result, handled);
            break;
        case CMD_WIRELESS_APPLY:
            if (m_wireless)
            {
                m_wireless->Execute(ToRouterText(request.m_text));
                QueryWireless(result, handled);
            }
            break;
        case CMD_ADSL_STATS:
            QueryADSL(result, handled);
            break;
        case CMD_ADSL_EXEC:
            ExecADSL(request, result, handled);
            break;
        default:
            if (m_processor)
                m_processor->Process(request, result, handled);
            break;
        }
        if (handled)
            PostResult(result);
        wxMilliSleep(kPauseMs);
    }
    PostResult(CCommandResult(CMD_QUEUE_EMPTY, 0));
    return true;
}

void CRequestDispatcher::QueryADSL(CCommandResult& result, bool& handled)
{
    if (!m_adsl)
        return;
    result.m_code = CMD_ADSL_STATS;
    result.m_xml = m_adsl->GetStatistics(result.m_text);
    handled = !result.m_xml.empty();
}

void CRequestDispatcher::ExecADSL(const CCommand& request, CCommandResult& result, bool& handled)
{
    if (!m_adsl)
        return;
    if (m_adsl->Execute(ToRouterText(request.m_text)))
        PostResult(CCommandResult(CMD_ADSL_EXEC, request.m_param));
    QueryADSL(result, handled);
}

void CRequestDispatcher::QueryWireless(CCommandResult& result, bool& handled)
{
    if (!m_wireless)
        return;
    result.m_code = CMD_WIRELESS_STATUS;
    result.m_xml = m_wireless->GetStatus(result.m_text);
    handled = !result.m_xml.empty();
}

void CRequestDispatcher::ReleaseDrivers()
{
    m_adsl.reset();
    m_wireless.reset();
    m_processor.reset();
}
