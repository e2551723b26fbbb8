#include "session/vigorshellcmdprocessor.h"

#include "core/texttable.h"
#include "core/textutils.h"
#include "core/xmldoc.h"
#include "session/command.h"
#include "session/commandcode.h"
#include "session/commandresult.h"
#include "session/ilink.h"
#include "session/routertext.h"

namespace
{
const int kTimeoutMs = 1500;
const char kPager[] = "--- MORE";

std::string ConnectionList(const std::string& listing)
{
    CTextTable table;
    SplitVigorTable(listing, table);
    if (table.m_rows.empty())
        return std::string();
    CXMLDoc doc;
    doc.AddElement("conlist");
    for (const auto& row : table.m_rows)
    {
        const std::string& proto = row[1];
        doc.AddElement("entry", std::string(), true);
        doc.SetAttribute(XML_CHILD, "proto", proto == "TCP" ? "tcp" : proto == "UDP" ? "udp" : "unknown");
        doc.SetAttribute(XML_CHILD, "dst_port", row[2]);
        doc.SetAttribute(XML_CHILD, "src_ip", row[3]);
        doc.SetAttribute(XML_CHILD, "src_port", row[4]);
    }
    return doc.GetDocument();
}
} // namespace

std::string CVigorShellCmdProcessor::ExecutePaged(const wxString& command)
{
    std::string result;
    std::string reply = m_link.Execute(command, kTimeoutMs);
    for (int page = 0;; ++page)
    {
        const size_t at = reply.find(kPager);
        if (at == std::string::npos)
        {
            result += reply;
            break;
        }
        result.append(reply, 0, at);
        if (page + 1 >= kMaxPages)
            break;
        reply = m_link.ExecuteRaw(wxS(" "), kTimeoutMs);
        if (reply.empty())
            break;
    }
    return result;
}

void CVigorShellCmdProcessor::Process(const CCommand& request, CCommandResult& result, bool& handled)
{
    result.m_code = request.m_code;
    result.m_param = request.m_param;
    handled = false;
    switch (request.m_code)
    {
    case CMD_CONN_LIST:
        result.m_xml = ConnectionList(ExecutePaged(wxS("show nat")));
        handled = !result.m_xml.empty();
        break;
    case CMD_WAN_IP:
    {
        const std::string reply = m_link.Execute(wxS("ip dhcp status"), kTimeoutMs);
        result.m_text = ToRouterText(FindIPAddress(GetLineWithKey(reply, "WAN IP", true)));
        handled = !reply.empty();
        break;
    }
    case CMD_ROUTER_MAC:
    {
        wxString mac;
        for (int tries = 0; tries < 2 && mac.empty(); ++tries)
        {
            // Current firmware pages after seven interfaces.
            const std::string reply = ExecutePaged(wxS("sys iface"));
            const size_t at = reply.find("MAC:");
            if (at == std::string::npos)
                continue;
            const std::string rest = reply.substr(at + 4);
            mac = FindMACAddress(rest, '-');
            if (mac.empty())
                mac = FindMACAddress(rest, ':');
        }
        result.m_text = ToRouterText(mac);
        result.m_value = mac.empty() ? 0 : 1;
        handled = true;
        break;
    }
    case CMD_KERNEL_VERSION:
        result.m_text = m_link.Execute(wxS("sys version"), kTimeoutMs);
        handled = !result.m_text.empty();
        break;
    default:
        break;
    }
}

std::string CVigorShellCmdProcessor::GetCapabilities()
{
    static const char* const attributes[][2] = {
        {"name", "Vigor"},          {"script_format", "xml"},    {"mac_filter", "enable"},
        {"ping", "enable"},         {"port_forward", "enable"},  {"bandwidth", "enable"},
        {"con_list", "enable"},     {"TCPNAT_settings", "disable"}, {"proc_kill", "disable"},
        {"syslog_config", "enable"}, {"kernel_mod", "disable"},  {"nat_usage", "disable"},
        {"mem_usage", "disable"},   {"cpu_usage", "disable"},    {"rt_usage", "disable"},
    };
    CXMLDoc doc;
    doc.AddElement("shell");
    for (const auto& a : attributes)
        doc.SetAttribute(XML_CURRENT, a[0], a[1]);
    return doc.GetDocument();
}
