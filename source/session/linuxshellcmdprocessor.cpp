#include "session/linuxshellcmdprocessor.h"

#include "core/xmldoc.h"
#include "session/command.h"
#include "session/commandcode.h"
#include "session/commandresult.h"
#include "session/ilink.h"

namespace
{
const int kTimeoutMs = 1500;
} // namespace

CLinuxShellCmdProcessor::CLinuxShellCmdProcessor(ILink& link)
    : CShellCmdProcessor(link), m_grep(false), m_prevCpu{0, 0, 0, 0}, m_prevTotal(0)
{
    const std::string reply = m_link.Execute(wxS("grep"), kTimeoutMs);
    m_grep = reply.find("No such file or directory") == std::string::npos &&
             reply.find("not found") == std::string::npos && reply.find("not recognized") == std::string::npos;
}

CLinuxShellCmdProcessor::~CLinuxShellCmdProcessor()
{
    try
    {
        // "exit" may already end the session.
        if (m_link.IsConnected())
            m_link.Execute(wxS("exit"), kTimeoutMs);
        if (m_link.IsConnected())
            m_link.Execute(wxS("logout"), kTimeoutMs);
    }
    catch (...)
    {
    }
}

void CLinuxShellCmdProcessor::RunStartupScript()
{
}

std::string CLinuxShellCmdProcessor::GetCapabilities()
{
    static const char* const attributes[][2] = {
        {"name", "Linux"},          {"script_format", "native"}, {"mac_filter", "enable"},
        {"ping", "enable"},         {"port_forward", "enable"},  {"bandwidth", "enable"},
        {"con_list", "enable"},     {"TCPNAT_settings", "enable"}, {"proc_kill", "enable"},
        {"syslog_config", "enable"}, {"kernel_mod", "enable"},   {"nat_usage", "enable"},
        {"mem_usage", "enable"},    {"cpu_usage", "enable"},     {"rt_usage", "enable"},
    };
    CXMLDoc doc;
    doc.AddElement("shell");
    for (const auto& a : attributes)
        doc.SetAttribute(XML_CURRENT, a[0], a[1]);
    return doc.GetDocument();
}

void CLinuxShellCmdProcessor::Process(const CCommand& request, CCommandResult& result, bool& handled)
{
    result.m_code = request.m_code;
    result.m_param = request.m_param;
    handled = false;
}
