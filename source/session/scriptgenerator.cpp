#include "session/scriptgenerator.h"

#include "core/configdata.h"
#include "core/localpc.h"
#include "core/maclist.h"
#include "core/portforwardrule.h"
#include "core/textutils.h"
#include "core/xmldoc.h"
#include "session/iapplog.h"

#include <wx/intl.h>

#include <cstring>

const CSysctlSetting g_natOptSettings[9] = {
    {L"ip_conntrack_generic_timeout", L"600"},
    {L"ip_conntrack_icmp_timeout", L"10"},
    {L"ip_conntrack_tcp_timeout_close", L"5"},
    {L"ip_conntrack_tcp_timeout_close_wait", L"10"},
    {L"ip_conntrack_tcp_timeout_fin_wait", L"15"},
    {L"ip_conntrack_tcp_timeout_time_wait", L"60"},
    {L"ip_conntrack_udp_timeout", L"60"},
    {L"ip_conntrack_tcp_be_liberal", L"1"},
    {L"ip_conntrack_tcp_timeout_syn_sent", L"120"},
};

const CSysctlSetting g_tcpOptSettings[12] = {
    {L"tcp_fin_timeout", L"15"},
    {L"tcp_keepalive_time", L"1800"},
    {L"tcp_keepalive_intvl", L"180"},
    {L"tcp_keepalive_probes", L"2"},
    {L"tcp_orphan_retries", L"1"},
    {L"tcp_syncookies", L"1"},
    {L"tcp_synack_retries", L"4"},
    {L"tcp_syn_retries", L"4"},
    {L"tcp_window_scaling", L"1"},
    {L"tcp_tw_reuse", L"1"},
    {L"tcp_sack ", L"1"},
    {L"tcp_timestamps ", L"0"},
};

const CSysctlSetting g_p2pOptSettings[9] = {
    {L"ip_conntrack_tcp_timeout_established", L"1800"},
    {L"ip_conntrack_generic_timeout", L"300"},
    {L"ip_conntrack_udp_timeout", L"30"},
    {L"ip_conntrack_udp_timeout_stream", L"120"},
    {L"ip_conntrack_tcp_timeout_close", L"5"},
    {L"ip_conntrack_tcp_timeout_close_wait", L"10"},
    {L"ip_conntrack_tcp_timeout_fin_wait", L"15"},
    {L"ip_conntrack_tcp_timeout_time_wait", L"60"},
    {L"ip_conntrack_tcp_timeout_syn_sent", L"120"},
};

const CSysctlSetting g_wwwOptSettings[1] = {
    {L"ip_conntrack_tcp_timeout_established", L"432000"},
};

const CSysctlSetting g_icmpOptSettings[2] = {
    {L"icmp_echo_ignore_broadcasts", L"1"},
    {L"icmp_ignore_bogus_error_responses", L"1"},
};

namespace
{
bool IsDigit(wxUniChar c)
{
    return c >= '0' && c <= '9';
}

bool IsAlnum(wxUniChar c)
{
    return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// 1 to 64 characters, the first a letter or digit, every one a letter, digit or one of
// the extra characters.
bool IsNameOf(const std::string& name, const char* extra)
{
    if (name.empty() || name.size() > 64 || !IsAlnum(static_cast<unsigned char>(name[0])))
        return false;
    for (char c : name)
    {
        if (!IsAlnum(static_cast<unsigned char>(c)) && (c == '\0' || !std::strchr(extra, c)))
            return false;
    }
    return true;
}

// 7-bit text for the router: other characters and control characters become '_'.
std::string ToRouterText(const wxString& text)
{
    std::string out;
    out.reserve(text.length());
    for (wxUniChar c : text)
    {
        const unsigned long v = c.GetValue();
        out += (v >= 32 && v < 127) ? static_cast<char>(v) : '_';
    }
    return out;
}

// A value as it may appear in a log entry: one line of at most 64 characters.
wxString Printable(const wxString& text)
{
    wxString out;
    for (wxUniChar c : text)
    {
        if (out.length() >= 64)
        {
            out += "...";
            break;
        }
        out += (c.GetValue() < 32 || c.GetValue() == 127) ? wxUniChar('?') : c;
    }
    return out;
}

// The "script" document of one type.
CXMLDoc NewScriptXml(const char* type)
{
    CXMLDoc doc;
    doc.Parse(std::string());
    doc.AddElement("script");
    doc.SetAttribute(XML_CURRENT, "type", type);
    return doc;
}

void AddEntry(CXMLDoc& doc, const std::vector<std::pair<const char*, std::string>>& attributes)
{
    doc.AddElement("entry", std::string(), true);
    for (const auto& a : attributes)
        doc.SetAttribute(XML_CHILD, a.first, a.second);
}

wxString XmlText(const CXMLDoc& doc)
{
    return WidenBytes(doc.GetDocument());
}

wxString Num(unsigned long n)
{
    return wxString::Format("%lu", n);
}
} // namespace

struct CScriptGenerator::ForwardPorts
{
    unsigned long first;
    unsigned long last;     // the range end, equal to first for one port
    unsigned long toFirst;  // the ports after translation
    unsigned long toLast;
};

CScriptGenerator::CScriptGenerator(CConfigData* config, IAppLog* log, const MacSource& localMacs)
    : m_log(log)
{
    auto validSeed = [](const wxString& s) { return s.length() == 2 && IsAlnum(s[0]) && IsAlnum(s[1]); };
    if (config)
    {
        try
        {
            m_seed = config->GetChainSeed();
        }
        catch (...)
        {
            m_seed.clear();
        }
    }
    if (!validSeed(m_seed))
    {
        m_seed.clear();
        try
        {
            const std::vector<CMACEntry> macs = localMacs ? localMacs() : GetLocalMACs();
            if (!macs.empty() && macs.front().m_mac.size() >= 2)
            {
                const wxString seed = WidenBytes(macs.front().m_mac.substr(macs.front().m_mac.size() - 2));
                if (validSeed(seed))
                    m_seed = seed;
            }
        }
        catch (...)
        {
            m_seed.clear();
        }
        if (!m_seed.empty() && config)
        {
            try
            {
                config->SetChainSeed(m_seed);
            }
            catch (...)
            {
            }
        }
    }
    m_natChain = "velmonat" + m_seed;
    m_pfChain = "velmopf" + m_seed;
    m_macChain = "velmo" + m_seed;
}

bool CScriptGenerator::IsValidMAC(const std::string& mac)
{
    if (mac.size() != 17)
        return false;
    for (size_t i = 0; i < mac.size(); ++i)
    {
        if (i % 3 == 2 ? mac[i] != ':' : !IsHex(mac[i]))
            return false;
    }
    return true;
}

bool CScriptGenerator::IsValidIPv4(const wxString& address)
{
    // Four decimal parts of 0-255 without leading zeros (iptables reads those as octal).
    int parts = 0;
    size_t i = 0;
    const size_t n = address.length();
    while (parts < 4)
    {
        size_t start = i;
        unsigned value = 0;
        while (i < n && IsDigit(address[i]) && i - start < 3)
            value = value * 10 + (address[i++].GetValue() - '0');
        const size_t len = i - start;
        if (len == 0 || value > 255 || (len > 1 && address[start] == '0'))
            return false;
        ++parts;
        if (parts < 4)
        {
            if (i >= n || address[i] != '.')
                return false;
            ++i;
        }
    }
    return i == n;
}

bool CScriptGenerator::IsValidProgramName(const std::string& name)
{
    return IsNameOf(name, "._+-");
}

bool CScriptGenerator::IsValidModuleName(const std::string& name)
{
    return IsNameOf(name, "_-");
}

bool CScriptGenerator::IsValidSysctlName(const wxString& name)
{
    if (name.empty() || name.length() > 64 || !IsAlnum(name[0]))
        return false;
    for (wxUniChar c : name)
    {
        if (!IsAlnum(c) && c != '_')
            return false;
    }
    return true;
}

bool CScriptGenerator::IsValidSysctlValue(const wxString& value)
{
    // Whole numbers, one or more, separated by single blanks or tabs.
    if (value.empty() || value.length() > 64)
        return false;
    size_t i = 0;
    const size_t n = value.length();
    for (;;)
    {
        if (i < n && value[i] == '-')
            ++i;
        const size_t start = i;
        while (i < n && IsDigit(value[i]))
            ++i;
        if (i == start)
            return false;
        if (i == n)
            return true;
        if (value[i] != ' ' && value[i] != '\t')
            return false;
        ++i;
    }
}

void CScriptGenerator::Skipped(const wxString& what, const wxString& value) const
{
    if (m_log)
        m_log->AddAppLogText(wxString::Format(_("Script generator skipped %s: \"%s\""), what, Printable(value)));
}

CScriptGenerator::NameList CScriptGenerator::CheckedNames(const NameList& names, bool (*valid)(const std::string&),
                                                         const wxString& what) const
{
    NameList checked;
    for (const std::string& name : names)
    {
        if (valid(name))
            checked.push_back(name);
        else
            Skipped(what, WidenBytes(name));
    }
    return checked;
}

bool CScriptGenerator::CheckMac(const CMACEntry& entry) const
{
    if (IsValidMAC(entry.m_mac))
        return true;
    Skipped(_("an invalid hardware address"), WidenBytes(entry.m_mac));
    return false;
}

wxString CScriptGenerator::GetSysctlDir(const wxString& name)
{
    return name.StartsWith("ip_conntrack") ? "/proc/sys/net/ipv4/netfilter/" : "/proc/sys/net/ipv4/";
}

wxString CScriptGenerator::SysctlScript(const SysctlList& settings, bool fullPathInXml) const
{
    if (settings.empty())
        return wxString();
    if (m_xmlFormat)
    {
        CXMLDoc doc = NewScriptXml("TCPNAT_settings");
        for (const auto& s : settings)
        {
            const wxString name = fullPathInXml ? GetSysctlDir(s.first) + s.first : s.first;
            AddEntry(doc, {{"name", ToRouterText(name)}, {"val", ToRouterText(s.second)}});
        }
        return XmlText(doc);
    }
    wxString script;
    for (const auto& s : settings)
        script << "echo \"" << s.second << "\">" << GetSysctlDir(s.first) << s.first << "\n";
    return script;
}

wxString CScriptGenerator::BuildSysctlPreset(const CSysctlSetting* rows, size_t count) const
{
    SysctlList settings;
    for (size_t i = 0; rows && i < count; ++i)
        settings.emplace_back(rows[i].name, rows[i].value);
    return SysctlScript(settings, false);
}

wxString CScriptGenerator::GetNatOptScript() const
{
    return BuildSysctlPreset(g_natOptSettings, sizeof g_natOptSettings / sizeof *g_natOptSettings);
}

wxString CScriptGenerator::GetTcpOptScript() const
{
    return BuildSysctlPreset(g_tcpOptSettings, sizeof g_tcpOptSettings / sizeof *g_tcpOptSettings);
}

wxString CScriptGenerator::GetP2POptScript() const
{
    return BuildSysctlPreset(g_p2pOptSettings, sizeof g_p2pOptSettings / sizeof *g_p2pOptSettings);
}

wxString CScriptGenerator::GetWWWOptScript() const
{
    return BuildSysctlPreset(g_wwwOptSettings, sizeof g_wwwOptSettings / sizeof *g_wwwOptSettings);
}

wxString CScriptGenerator::GetIcmpOptScript() const
{
    return BuildSysctlPreset(g_icmpOptSettings, sizeof g_icmpOptSettings / sizeof *g_icmpOptSettings);
}

wxString CScriptGenerator::BuildCustomSysctlScript(const SysctlList& settings) const
{
    SysctlList checked;
    for (const auto& s : settings)
    {
        if (IsValidSysctlName(s.first) && IsValidSysctlValue(s.second))
            checked.push_back(s);
        else
            Skipped(_("an invalid kernel setting"), s.first + " = " + s.second);
    }
    return SysctlScript(checked, true);
}

wxString CScriptGenerator::BuildProcKillScript(const NameList& programs) const
{
    const NameList checked = CheckedNames(programs, IsValidProgramName, _("an invalid program name"));
    if (checked.empty())
        return wxString();
    if (m_xmlFormat)
    {
        CXMLDoc doc = NewScriptXml("proc_kill");
        for (const std::string& p : checked)
            AddEntry(doc, {{"name", p}});
        return XmlText(doc);
    }
    wxString script;
    for (const std::string& p : checked)
        script << "killall -9 " << p << "\n";
    return script;
}

wxString CScriptGenerator::BuildKernelModScript(const NameList& modules) const
{
    const NameList checked = CheckedNames(modules, IsValidModuleName, _("an invalid kernel module name"));
    if (m_xmlFormat)
    {
        if (checked.empty())
            return wxString();
        CXMLDoc doc = NewScriptXml("kernel_mod");
        for (const std::string& m : checked)
            AddEntry(doc, {{"name", m}});
        return XmlText(doc);
    }
    wxString script = "rmmod -a\n";
    for (const std::string& m : checked)
        script << "rmmod " << m << "\n";
    return script;
}

wxString CScriptGenerator::BuildSyslogConfigScript(const wxString& address, int port, int level) const
{
    if (!IsValidIPv4(address))
    {
        Skipped(_("the syslog set-up for an invalid address"), address);
        return wxString();
    }
    if (!IsValidPort(port))
    {
        Skipped(_("the syslog set-up for an invalid port"), wxString::Format("%d", port));
        return wxString();
    }
    if (level < 0 || level > 7)
    {
        Skipped(_("the syslog set-up for an invalid level"), wxString::Format("%d", level));
        return wxString();
    }
    if (m_xmlFormat)
    {
        CXMLDoc doc = NewScriptXml("syslog_config");
        doc.SetAttribute(XML_CURRENT, "ip", ToRouterText(address));
        doc.SetIntAttribute(XML_CURRENT, "port", port);
        doc.SetIntAttribute(XML_CURRENT, "level", level);
        return XmlText(doc);
    }
    return "killall -9 syslogd\n" +
           wxString::Format("syslogd -R %s:%d -r %d -l %d&\n", address, port, level, level);
}

wxString CScriptGenerator::BuildMacFilterScript(const CMACList& white, const CMACList& black, bool logBlocks) const
{
    if (m_xmlFormat)
        return BuildMacFilterXml(white, black, logBlocks);
    // The chain sees the first packet of every new connection before its address is
    // translated. It hangs in the mangle table, not in nat: iptables refuses DROP there.
    const wxString add = "iptables -t mangle -A " + m_macChain;
    const wxString logPrefix = " -j LOG --log-prefix \"MAC blocked\"\n";
    wxString script;
    script << "iptables -t mangle -N " << m_macChain << "\n"
           << "iptables -t mangle -F " << m_macChain << "\n"
           << "iptables -t mangle -D PREROUTING -m state --state NEW -j " << m_macChain << "\n"
           << "iptables -t mangle -A PREROUTING  -m state --state NEW -j " << m_macChain << "\n";
    for (const CMACEntry& e : white.m_entries)
    {
        if (!CheckMac(e))
            continue;
        script << add << " -m mac --mac-source " << e.m_mac << (IsBlockedNow(e) ? " -j DROP\n" : " -j RETURN\n");
    }
    if (white.m_blockOthers)
    {
        if (logBlocks)
            script << add << " " << logPrefix;
        script << add << "  -j DROP\n";
        return script;
    }
    for (const CMACEntry& e : black.m_entries)
    {
        if (!CheckMac(e))
            continue;
        if (logBlocks)
            script << add << " -m mac --mac-source " << e.m_mac << logPrefix;
        script << add << " -m mac --mac-source " << e.m_mac << " -j DROP\n";
    }
    script << add << " -j RETURN\n";
    return script;
}

wxString CScriptGenerator::BuildMacFilterXml(const CMACList& white, const CMACList& black, bool logBlocks) const
{
    CXMLDoc doc = NewScriptXml("mac_filter");
    doc.SetAttribute(XML_CURRENT, "log", logBlocks ? "1" : "0");
    for (const CMACEntry& e : white.m_entries)
    {
        if (CheckMac(e))
            AddEntry(doc, {{"mac", e.m_mac}, {"action", IsBlockedNow(e) ? "disable" : "enable"}});
    }
    if (white.m_blockOthers)
    {
        AddEntry(doc, {{"mac", "*"}, {"action", "disable"}});
        return XmlText(doc);
    }
    for (const CMACEntry& e : black.m_entries)
    {
        if (CheckMac(e))
            AddEntry(doc, {{"mac", e.m_mac}, {"action", "disable"}});
    }
    return XmlText(doc);
}

wxString CScriptGenerator::GetIptablesProto(int proto)
{
    switch (proto)
    {
    case CPortForwardRule::PROTO_TCP:
        return " -p tcp";
    case CPortForwardRule::PROTO_UDP:
        return " -p udp";
    default:
        return wxString();
    }
}

bool CScriptGenerator::CheckRule(const CPortForwardRule& rule, ForwardPorts& ports) const
{
    const wxString label = rule.m_name.empty() ? rule.m_ip : rule.m_name;
    if (rule.m_proto != CPortForwardRule::PROTO_ANY && rule.m_proto != CPortForwardRule::PROTO_TCP &&
        rule.m_proto != CPortForwardRule::PROTO_UDP)
    {
        Skipped(_("a port-forwarding rule with an invalid protocol"), label);
        return false;
    }
    if (!IsValidIPv4(rule.m_ip))
    {
        Skipped(_("a port-forwarding rule with an invalid address"), rule.m_ip);
        return false;
    }
    ports.first = rule.m_firstPort;
    ports.last = rule.m_lastPort == 0 ? rule.m_firstPort : rule.m_lastPort;
    if (!IsValidPort(ports.first) || ports.last < ports.first)
    {
        Skipped(_("a port-forwarding rule with invalid ports"), label);
        return false;
    }
    if (ports.last == ports.first)
    {
        if (!IsValidPort(rule.m_targetPort))
        {
            Skipped(_("a port-forwarding rule with invalid ports"), label);
            return false;
        }
        ports.toFirst = ports.toLast = rule.m_targetPort;
    }
    else
    {
        // A range keeps its ports.
        ports.toFirst = ports.first;
        ports.toLast = ports.last;
    }
    return true;
}

void CScriptGenerator::AppendPortForwardRule(wxString& script, const CPortForwardRule& rule,
                                             const ForwardPorts& ports) const
{
    const wxString target = ports.toFirst == ports.toLast
                                ? rule.m_ip + ":" + Num(ports.toFirst)
                                : rule.m_ip + ":" + Num(ports.toFirst) + "-" + Num(ports.toLast);
    auto lines = [&](int proto) {
        const wxString p = GetIptablesProto(proto);
        script << "iptables -A " << m_pfChain << p << " -d " << rule.m_ip << " --dport "
               << Num(ports.toFirst) << ":" << Num(ports.toLast) << " -j ACCEPT\n";
        script << "iptables -t nat -A " << m_natChain << p << " --dport " << Num(ports.first) << ":"
               << Num(ports.last) << " -j DNAT --to " << target << "\n";
    };
    if (rule.m_proto == CPortForwardRule::PROTO_ANY)
    {
        lines(CPortForwardRule::PROTO_TCP);
        lines(CPortForwardRule::PROTO_UDP);
    }
    else
    {
        lines(rule.m_proto);
    }
}

wxString CScriptGenerator::BuildPortForwardScript(const std::vector<CPortForwardRule>& rules) const
{
    if (m_xmlFormat)
        return BuildPortForwardXml(rules);
    const wxString& n = m_natChain;
    const wxString& f = m_pfChain;
    wxString script;
    script << "iptables -t nat -N " << n << "\n"
           << "iptables -N " << f << "\n"
           << "iptables -t nat -F " << n << "\n"
           << "iptables -F " << f << "\n"
           << "iptables -t nat -D PREROUTING -j " << n << "\n"
           << "iptables -D FORWARD -j " << f << "\n"
           << "iptables -t nat -I PREROUTING 1 -j " << n << "\n"
           << "iptables -I FORWARD 1 -j " << f << "\n";
    for (const CPortForwardRule& rule : rules)
    {
        ForwardPorts ports;
        if (rule.m_enabled && CheckRule(rule, ports))
            AppendPortForwardRule(script, rule, ports);
    }
    script << "iptables -t nat -A " << n << " -j RETURN\n"
           << "iptables -A " << f << " -j RETURN\n";
    return script;
}

wxString CScriptGenerator::BuildPortForwardXml(const std::vector<CPortForwardRule>& rules) const
{
    CXMLDoc doc = NewScriptXml("port_forward");
    for (const CPortForwardRule& rule : rules)
    {
        ForwardPorts ports;
        if (!rule.m_enabled || !CheckRule(rule, ports))
            continue;
        AddEntry(doc, {{"name", ToRouterText(rule.m_name)},
                       {"type", std::to_string(rule.m_proto)},
                       {"from_port", std::to_string(ports.first)},
                       {"from_port_to", std::to_string(ports.last)},
                       {"to", ToRouterText(rule.m_ip)},
                       {"to_port", std::to_string(ports.toFirst)}});
    }
    return XmlText(doc);
}
