#include "session/linuxshellcmdprocessor.h"

#include "core/charclass.h"
#include "core/linereader.h"
#include "core/texttable.h"
#include "core/textutils.h"
#include "core/xmldoc.h"
#include "session/command.h"
#include "session/commandcode.h"
#include "session/commandresult.h"
#include "session/ilink.h"
#include "session/routertext.h"

#include <chrono>
#include <string_view>
#include <thread>

namespace
{
const int kTimeoutMs = 1500;
const int kCommandTimeoutMs = 10000;
const int kScriptPauseMs = 150;
const char kTableDelimiters[] = " :\n\r\t";
const char kArpDelimiters[] = " \n\t";
const size_t kMinHeaderCells = 6;

using charclass::IsDigit;
using charclass::IsLower;
using charclass::IsUpper;

bool StartsWith(std::string_view s, std::string_view prefix)
{
    return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// GetFirstNumber of the first line whose first token is exactly key; found tells
// whether there is such a line.
int32_t NumberOfRow(const std::string& text, std::string_view key, bool* found = nullptr)
{
    if (found)
        *found = false;
    CLineReader lines(text);
    std::string_view line;
    while (lines.Next(line))
    {
        size_t i = 0;
        while (i < line.size() && IsBlank(line[i]))
            ++i;
        size_t end = i;
        while (end < line.size() && !IsBlank(line[end]))
            ++end;
        if (line.substr(i, end - i) == key)
        {
            if (found)
                *found = true;
            return GetFirstNumber(std::string(line.substr(end)));
        }
    }
    return 0;
}

// The address of an ifconfig address line: after "addr:" (busybox, net-tools 1.x:
// "inet addr:1.2.3.4  Bcast:..."), else the word after a word "inet" (net-tools 2.x:
// "inet 1.2.3.4  netmask ..."; not "inet6"). Empty when there is none.
std::string IfconfigAddress(std::string_view line)
{
    size_t from = line.find("addr:");
    if (from != std::string_view::npos)
        from += 5;
    else
    {
        for (size_t at = line.find("inet"); at != std::string_view::npos; at = line.find("inet", at + 1))
        {
            const size_t after = at + 4;
            if ((at == 0 || IsBlank(line[at - 1])) && after < line.size() &&
                (line[after] == ' ' || line[after] == '\t'))
            {
                from = after;
                break;
            }
        }
        if (from == std::string_view::npos)
            return std::string();
        while (from < line.size() && (line[from] == ' ' || line[from] == '\t'))
            ++from;
    }
    size_t end = from;
    while (end < line.size() && !IsBlank(line[end]))
        ++end;
    return std::string(line.substr(from, end - from));
}

// A cell of the table as the router sent it (the table widens byte for byte).
std::string Cell(const CTextTable& table, const std::string& header, size_t row, size_t n = 0)
{
    const wxString wide = GetCellByHeader(table, header, row, n);
    std::string bytes;
    bytes.reserve(wide.length());
    for (const wxUniChar c : wide)
        bytes += static_cast<char>(static_cast<unsigned char>(c.GetValue() & 0xFF));
    return bytes;
}

std::string ToUpperAscii(std::string text)
{
    for (char& c : text)
        c = charclass::ToUpper(c);
    return text;
}

// The fields of one conntrack line; views into the line.
struct ConnFields
{
    std::string_view proto, dstIp, dstPort, srcIp, srcPort, ttl, status;

    bool Any() const
    {
        return !proto.empty() || !dstIp.empty() || !dstPort.empty() || !srcIp.empty() || !srcPort.empty() ||
               !ttl.empty() || !status.empty();
    }
};

// A protocol name as the kernel prints it: lower-case letters and digits, a letter first
// ("tcp", "icmp", "unknown"; not "EXPECTING:").
bool IsProtocolName(std::string_view token)
{
    if (token.empty() || !IsLower(static_cast<unsigned char>(token[0])))
        return false;
    for (const char c : token)
        if (!IsLower(static_cast<unsigned char>(c)) && !IsDigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

// An nf_conntrack line without its family name and number; false for a line of another
// family than IPv4.
bool SkipIpv4Family(std::string_view& line)
{
    size_t i = 0;
    const size_t n = line.size();
    std::string_view words[2];
    for (std::string_view& word : words)
    {
        while (i < n && IsBlank(line[i]))
            ++i;
        const size_t start = i;
        while (i < n && !IsBlank(line[i]))
            ++i;
        word = line.substr(start, i - start);
    }
    if (words[0] != "ipv4" || words[1].empty())
        return false;
    for (const char c : words[1])
        if (!IsDigit(static_cast<unsigned char>(c)))
            return false;
    line = line.substr(i);
    return true;
}

// Sets field from a "key=value" token while the field is still empty.
bool TakeValue(std::string_view token, std::string_view key, std::string_view& field)
{
    if (!StartsWith(token, key))
        return false;
    if (field.empty())
        field = token.substr(key.size());
    return true;
}

void AppendEscaped(std::string& out, std::string_view value)
{
    CXMLDoc::AppendEscaped(out, value.data(), value.size(), true);
}

// Tokens at blanks, tabs, CR and LF; the first rule that fits a token applies: the
// protocol (the first token without "0x"; the token index restarts there), the state
// (upper case), the time-out (a number at index 2), then src=, dst=, sport= and dport=
// (the original direction only). Ends once dport is known. A line whose protocol word is
// no protocol name (an expected connection, "EXPECTING: ...") sets nothing.
void ParseConnLine(std::string_view line, ConnFields& f)
{
    const size_t n = line.size();
    size_t i = 0;
    size_t index = 0;
    while (i < n && f.dstPort.empty())
    {
        while (i < n && IsBlank(line[i]))
            ++i;
        const size_t start = i;
        while (i < n && !IsBlank(line[i]))
            ++i;
        if (i == start)
            break;
        const std::string_view token = line.substr(start, i - start);
        const unsigned char first = static_cast<unsigned char>(token[0]);
        if (f.proto.empty() && token.find("0x") == std::string_view::npos)
        {
            if (!IsProtocolName(token))
            {
                f = ConnFields();
                return;
            }
            f.proto = token;
            index = 0;
        }
        else if (IsUpper(first) && f.status.empty())
            f.status = token;
        else if (index == 2 && IsDigit(first))
            f.ttl = token;
        else if (!TakeValue(token, "src=", f.srcIp) && !TakeValue(token, "dst=", f.dstIp) &&
                 !TakeValue(token, "sport=", f.srcPort))
            TakeValue(token, "dport=", f.dstPort);
        ++index;
    }
}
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
    RunScript(GetStartupScript());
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

std::string CLinuxShellCmdProcessor::RunScript(const wxString& script)
{
    const std::wstring s = script.ToStdWstring();
    auto blank = [](wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == L'\v' || c == L'\f'; };
    std::string out;
    size_t i = 0;
    for (;;)
    {
        while (i < s.size() && blank(s[i]))
            ++i;
        if (i >= s.size())
            break;
        size_t end = s.find(L'\n', i);
        if (end == std::wstring::npos)
            end = s.size();
        // A CR of a CR LF line end would reach the shell as one more empty line.
        size_t last = end;
        while (last > i && blank(s[last - 1]))
            --last;
        out += m_link.Execute(wxString(s.substr(i, last - i)), kTimeoutMs);
        std::this_thread::sleep_for(std::chrono::milliseconds(kScriptPauseMs));
        i = end;
    }
    return out;
}

std::string CLinuxShellCmdProcessor::BuildConnectionList(const std::string& table, ConnTableFormat format)
{
    // The text CXMLDoc makes with AddElement and SetAttribute, written in one pass:
    // the table can hold many thousand lines.
    std::string doc;
    doc.reserve(table.size() + table.size() / 8 + 64);
    doc = "<conlist>\r\n";
    bool any = false;
    CLineReader lines(table);
    std::string_view line;
    while (lines.Next(line))
    {
        std::string_view fields = line.substr(0, CLineReader::MAX_LINE);
        if (format == CONN_NF_CONNTRACK && !SkipIpv4Family(fields))
            continue;
        ConnFields f;
        ParseConnLine(fields, f);
        if (!f.Any())
            continue;
        any = true;
        doc += "<entry proto=\"";
        AppendEscaped(doc, f.proto);
        doc += "\" dst_ip=\"";
        AppendEscaped(doc, f.dstIp);
        doc += "\" dst_port=\"";
        AppendEscaped(doc, f.dstPort);
        doc += "\" src_ip=\"";
        AppendEscaped(doc, f.srcIp);
        doc += "\" src_port=\"";
        AppendEscaped(doc, f.srcPort);
        doc += "\" ttl=\"";
        AppendEscaped(doc, f.ttl);
        doc += "\" status=\"";
        AppendEscaped(doc, f.status);
        doc += "\"/>\r\n";
    }
    if (!any)
        return "<conlist/>\r\n";
    doc += "</conlist>\r\n";
    return doc;
}

bool CLinuxShellCmdProcessor::MeasureCpu(CCommandResult& result)
{
    const std::string text = m_grep ? m_link.ReadFile(wxS("/proc/stat|grep cpu"))
                                    : GetLineWithKey(m_link.ReadFile(wxS("/proc/stat")), "cpu", false);
    int64_t read[4];
    if (text.empty() || ParseNumbers64(text, read, 4) < 4)
        return false;
    uint64_t sample[4];
    int64_t diff[4];
    for (int k = 0; k < 4; ++k)
    {
        sample[k] = static_cast<uint64_t>(read[k]);
        diff[k] = static_cast<int64_t>(sample[k] - m_prevCpu[k]);
    }
    if (diff[3] < 0)
        diff[3] = 0;
    // Sums in unsigned arithmetic: no overflow, the sign read back afterwards.
    const uint64_t busySum = static_cast<uint64_t>(diff[0]) + static_cast<uint64_t>(diff[1]) +
                             static_cast<uint64_t>(diff[2]);
    int64_t busy = static_cast<int64_t>(busySum);
    int64_t total = static_cast<int64_t>(busySum + static_cast<uint64_t>(diff[3]));
    if (total < 1)
        total = 1;
    if (busy < 0)
        busy = 0;
    result.m_value = static_cast<int32_t>(static_cast<uint32_t>(total));
    result.m_value2 = static_cast<int32_t>(static_cast<uint32_t>(busy));
    for (int k = 0; k < 4; ++k)
        m_prevCpu[k] = sample[k];
    m_prevTotal = static_cast<uint64_t>(total);
    return true;
}

bool CLinuxShellCmdProcessor::InterfaceCounters(CCommandResult& result)
{
    result.m_text = m_link.ReadFile(wxS("/proc/net/dev"));
    if (result.m_text.empty())
        return false;
    CTextTable table;
    SplitTable(SkipLeadingLineEnds(result.m_text), table, kTableDelimiters, kMinHeaderCells);
    if (table.m_header.empty() || table.m_rows.empty())
        return false;
    CXMLDoc doc;
    doc.AddElement("intstat");
    for (size_t row = 0; row < table.m_rows.size(); ++row)
    {
        doc.AddElement("entry", std::string(), true);
        doc.SetAttribute(XML_CHILD, "name", Cell(table, "face", row));
        doc.SetAttribute(XML_CHILD, "recv", Cell(table, "bytes", row, 0));
        doc.SetAttribute(XML_CHILD, "transm", Cell(table, "bytes", row, 1));
    }
    result.m_xml = doc.GetDocument();
    return true;
}

bool CLinuxShellCmdProcessor::ArpTable(CCommandResult& result)
{
    result.m_text = m_link.ReadFile(wxS("/proc/net/arp"));
    if (result.m_text.empty())
        return false;
    CTextTable table;
    SplitTable(SkipLeadingLineEnds(result.m_text), table, kArpDelimiters, kMinHeaderCells);
    CXMLDoc doc;
    doc.AddElement("arp");
    for (size_t row = 0; row < table.m_rows.size(); ++row)
    {
        doc.AddElement("entry", std::string(), true);
        doc.SetAttribute(XML_CHILD, "ip", Cell(table, "IP address", row));
        doc.SetAttribute(XML_CHILD, "mac", ToUpperAscii(Cell(table, "HW address", row)));
    }
    result.m_xml = doc.GetDocument();
    return true;
}

bool CLinuxShellCmdProcessor::WanAddress(CCommandResult& result)
{
    const std::string ifconfig = m_link.Execute(wxS("ifconfig"), kTimeoutMs);
    const std::string routes = m_link.ReadFile(wxS("/proc/net/route"));
    if (ifconfig.empty() || routes.empty())
        return false;
    try
    {
        CTextTable table;
        SplitTable(SkipLeadingLineEnds(routes), table, kTableDelimiters, kMinHeaderCells);
        std::string iface;
        for (size_t row = 0; row < table.m_rows.size(); ++row)
        {
            iface = Cell(table, "Iface", row);
            const std::string dest = Cell(table, "Destination", row);
            bool zero = !dest.empty();
            for (const char c : dest)
                zero = zero && c == '0';
            if (zero)
                break;
            iface.clear();
        }
        if (iface.empty())
            return false;
        result.m_text = IfconfigAddress(GetLineAfterKeyLine(ifconfig, iface));
        return !result.m_text.empty();
    }
    catch (...)
    {
        return false;
    }
}

bool CLinuxShellCmdProcessor::RouterAddress(CCommandResult& result)
{
    wxString mac;
    for (int i = 0; i < 2 && mac.empty(); ++i)
        mac = FindMACAddress(m_link.Execute(wxS("ifconfig eth0"), kTimeoutMs), ':');
    if (mac.empty())
    {
        std::string all;
        for (int i = 0; i < 3 && all.empty(); ++i)
            all = m_link.Execute(wxS("ifconfig"), kTimeoutMs);
        for (const char* name : {"eth0", "wl0", "br0"})
        {
            if (!mac.empty() || all.empty())
                break;
            mac = FindMACAddress(GetLineWithKey(all, name, false), ':');
        }
    }
    for (int i = 0; i < 4 && mac.empty(); ++i)
        mac = FindMACAddress(m_link.Execute(wxS("ifconfig br0"), kTimeoutMs), ':');
    if (!mac.empty())
    {
        result.m_text = ToRouterText(mac);
        result.m_value = 1;
    }
    else
    {
        const std::string cpu = m_link.Execute(wxS("cat /proc/cpuinfo"), kTimeoutMs);
        if (!cpu.empty())
        {
            const size_t at = cpu.find("BogoMIPS");
            result.m_text = at != std::string::npos ? cpu.substr(0, at) : cpu.substr(0, 50);
            result.m_value = 1;
        }
        else
        {
            result.m_text = "not found";
            result.m_value = 0;
        }
    }
    return !result.m_text.empty();
}

void CLinuxShellCmdProcessor::NatTimeouts(CCommandResult& result)
{
    static const char* const files[CNatParams::COUNT] = {
        "/proc/sys/net/ipv4/netfilter/ip_conntrack_generic_timeout",
        "/proc/sys/net/ipv4/netfilter/ip_conntrack_tcp_timeout_established",
        "/proc/sys/net/ipv4/netfilter/ip_conntrack_tcp_timeout_syn_sent",
        "/proc/sys/net/ipv4/netfilter/ip_conntrack_tcp_timeout_syn_recv",
        "/proc/sys/net/ipv4/netfilter/ip_conntrack_tcp_timeout_fin_wait",
        "/proc/sys/net/ipv4/netfilter/ip_conntrack_tcp_timeout_time_wait",
        "/proc/sys/net/ipv4/netfilter/ip_conntrack_tcp_timeout_close",
        "/proc/sys/net/ipv4/netfilter/ip_conntrack_tcp_timeout_close_wait",
        "/proc/sys/net/ipv4/netfilter/ip_conntrack_tcp_timeout_last_ack",
        "/proc/sys/net/ipv4/netfilter/ip_conntrack_udp_timeout",
        "/proc/sys/net/ipv4/netfilter/ip_conntrack_udp_timeout_stream",
        "//proc/sys/net/ipv4/netfilter/ip_conntrack_max",
    };
    for (size_t i = 0; i < CNatParams::COUNT; ++i)
    {
        const int32_t value = GetFirstNumber(m_link.ReadFile(wxString(files[i])));
        if (value != 0)
            result.m_natParams.SetValue(i, static_cast<uint32_t>(value));
    }
}

void CLinuxShellCmdProcessor::Process(const CCommand& request, CCommandResult& result, bool& handled)
{
    result.m_code = request.m_code;
    result.m_param = request.m_param;
    handled = false;
    switch (request.m_code)
    {
    case CMD_NAT_MAX:
        result.m_value = GetFirstNumber(m_link.ReadFile(wxS("/proc/sys/net/ipv4/netfilter/ip_conntrack_max")));
        handled = true;
        break;
    case CMD_NAT_USED:
    {
        result.m_text = m_link.ReadFile(wxS("/proc/slabinfo"));
        bool found = false;
        result.m_value = NumberOfRow(result.m_text, "ip_conntrack", &found);
        // newer kernels call the cache nf_conntrack
        if (!found)
            result.m_value = NumberOfRow(result.m_text, "nf_conntrack");
        handled = true;
        break;
    }
    case CMD_MEM_TOTAL:
        result.m_text = m_link.ReadFile(wxS("/proc/meminfo"));
        result.m_value = GetNumberAfterKey(result.m_text, "MemTotal");
        handled = result.m_value != 0;
        break;
    case CMD_MEM_USED:
    {
        result.m_text = m_link.ReadFile(wxS("/proc/meminfo"));
        const int32_t total = GetNumberAfterKey(result.m_text, "MemTotal");
        const int32_t memFree = GetNumberAfterKey(result.m_text, "MemFree");
        result.m_value = total - memFree;
        handled = total != 0 && memFree != 0;
        break;
    }
    case CMD_ROUTE_MAX:
        result.m_value = GetFirstNumber(m_link.ReadFile(wxS("/proc/sys/net/ipv4/route/max_size")));
        handled = true;
        break;
    case CMD_ROUTE_USED:
        result.m_value = m_grep ? GetFirstNumber(m_link.ReadFile(wxS("/proc/slabinfo|grep ip_dst_cache")))
                                : GetNumberAfterKey(m_link.ReadFile(wxS("/proc/slabinfo")), "ip_dst_cache");
        handled = result.m_value != 0;
        break;
    case CMD_CPU_USAGE:
    {
        const int runs = m_prevTotal == 0 ? 2 : 1;
        for (int i = 0; i < runs; ++i)
            handled = MeasureCpu(result);
        break;
    }
    case CMD_RUN_SCRIPT:
        result.m_text = RunScript(request.m_text);
        handled = true;
        break;
    case CMD_CONN_LIST:
        result.m_text = m_link.ReadFile(wxS("/proc/net/ip_conntrack"));
        if (!result.m_text.empty())
            result.m_xml = BuildConnectionList(result.m_text);
        else
        {
            // kernels without the ip_conntrack files
            result.m_text = m_link.ReadFile(wxS("/proc/net/nf_conntrack"));
            result.m_xml = BuildConnectionList(result.m_text, CONN_NF_CONNTRACK);
        }
        handled = true;
        break;
    case CMD_IF_STATS:
        handled = InterfaceCounters(result);
        break;
    case CMD_ARP_TABLE:
        handled = ArpTable(result);
        break;
    case CMD_IFCONFIG:
        result.m_text = m_link.Execute(wxS("ifconfig"), kTimeoutMs);
        handled = !result.m_text.empty();
        break;
    case CMD_ROUTE_TABLE:
        result.m_text = m_link.ReadFile(wxS("/proc/net/route"));
        handled = !result.m_text.empty();
        break;
    case CMD_WAN_IP:
        handled = WanAddress(result);
        break;
    case CMD_ROUTER_MAC:
        for (int i = 0; i < 3 && !handled; ++i)
        {
            try
            {
                handled = RouterAddress(result);
                break;
            }
            catch (...)
            {
                result.m_text.clear();
                result.m_value = 0;
            }
        }
        break;
    case CMD_NF_TIMEOUTS:
        NatTimeouts(result);
        handled = true;
        break;
    case CMD_KERNEL_VERSION:
        result.m_text = m_link.ReadFile(wxS("/proc/version"));
        handled = !result.m_text.empty();
        break;
    case CMD_ROUTE_FLUSH:
        result.m_text = m_link.Execute(wxS("echo 1 > /proc/sys/net/ipv4/route/flush"), kTimeoutMs);
        handled = !result.m_text.empty();
        break;
    case CMD_RUN_COMMAND:
        if (!request.m_text.empty())
        {
            result.m_text = m_link.Execute(request.m_text, kCommandTimeoutMs);
            handled = !result.m_text.empty();
        }
        break;
    case CMD_PROCESS_LIST:
        result.m_text = m_link.Execute(wxS("ps"), kTimeoutMs);
        handled = !result.m_text.empty();
        break;
    default:
        break;
    }
}
