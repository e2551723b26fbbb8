#include "core/xmldoc.h"
#include "linuxfixture.h"
#include "session/command.h"
#include "session/commandcode.h"
#include "session/commandresult.h"
#include "session/ilink.h"
#include "session/linuxshellcmdprocessor.h"
#include "session/routertext.h"
#include "core/rtexception.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <random>
#include <map>
#include <string>
#include <vector>

using namespace linuxfixture;

namespace
{
const char kBusyboxGrep[] = "\r\nBusyBox v1.00 (2005.04.02-11:37+0000) multi-call binary\r\n\r\n"
                            "Usage: grep [-ihHnqvs] PATTERN [FILEs...]\r\n";

// A router link answering from a table: "cat PATH" for ReadFile, the command line for
// Execute. A key given several replies gives them in turn and then repeats the last;
// unknown keys give an empty reply. Everything asked is recorded.
class CTableLink : public ILink
{
public:
    CTableLink() { Set("grep", kBusyboxGrep); }

    void Init() override {}
    void Connect(const CConParams&) override { m_connected = true; }
    std::string ReadFile(const wxString& path) override { return Answer("cat " + ToRouterText(path), 1500); }
    std::string Execute(const wxString& command, int timeoutMs) override
    {
        const std::string line = ToRouterText(command);
        if (line == "exit" && m_exitEndsSession)
            m_connected = false;
        return Answer(line, timeoutMs);
    }
    std::string ExecuteRaw(const wxString& text, int timeoutMs) override
    {
        return Answer("raw:" + ToRouterText(text), timeoutMs);
    }
    void Disconnect() override { m_connected = false; }
    std::string GetTranscript() const override { return std::string(); }
    bool IsConnected() const override { return m_connected; }

    void Set(const std::string& key, const std::string& reply) { m_replies[key] = {reply}; }
    void Set(const std::string& key, const std::vector<std::string>& replies) { m_replies[key] = replies; }
    // The next `times` uses of key throw a socket failure (-1: every use).
    void Fail(const std::string& key, int times = -1) { m_failures[key] = times; }
    // What was asked, in order, and the time-outs of the commands.
    const std::vector<std::string>& Sent() const { return m_sent; }
    const std::vector<int>& Timeouts() const { return m_timeouts; }
    void ClearSent()
    {
        m_sent.clear();
        m_timeouts.clear();
    }

    bool m_connected = true;
    bool m_exitEndsSession = false;
    std::function<std::string()> m_other; // the reply to keys without one of their own

private:
    std::string Answer(const std::string& key, int timeoutMs)
    {
        m_sent.push_back(key);
        m_timeouts.push_back(timeoutMs);
        auto f = m_failures.find(key);
        if (f != m_failures.end() && f->second != 0)
        {
            if (f->second > 0)
                --f->second;
            throw CRTException(RTE_SOCKET);
        }
        auto it = m_replies.find(key);
        if (it == m_replies.end())
            return m_other ? m_other() : std::string();
        std::vector<std::string>& r = it->second;
        const std::string reply = r.front();
        if (r.size() > 1)
            r.erase(r.begin());
        return reply;
    }

    std::map<std::string, std::vector<std::string>> m_replies;
    std::map<std::string, int> m_failures;
    std::vector<std::string> m_sent;
    std::vector<int> m_timeouts;
};

// The first n lines of data.
std::string HeadLines(const std::string& data, int n)
{
    size_t end = 0;
    for (int i = 0; i < n && end < data.size(); ++i)
    {
        const size_t nl = data.find('\n', end);
        end = nl == std::string::npos ? data.size() : nl + 1;
    }
    return data.substr(0, end);
}

// The lines of data holding pattern, as "cat FILE|grep PATTERN" prints them.
std::string Grep(const std::string& data, const std::string& pattern)
{
    std::string out;
    size_t at = 0;
    while (at < data.size())
    {
        size_t end = data.find('\n', at);
        end = end == std::string::npos ? data.size() : end + 1;
        const std::string line = data.substr(at, end - at);
        if (line.find(pattern) != std::string::npos)
            out += line;
        at = end;
    }
    return AsRead(out);
}

struct Outcome
{
    CCommandResult result;
    bool handled = false;
};

Outcome Ask(CShellCmdProcessor& p, int code, const wxString& text = wxString(), int param = 7)
{
    Outcome o;
    p.Process(CCommand(code, param, text), o.result, o.handled);
    return o;
}

// The entries of an XML document: one attribute map per child of the root.
std::vector<std::map<std::string, std::string>> Entries(const std::string& xml, const std::string& root,
                                                        const std::vector<std::string>& names)
{
    std::vector<std::map<std::string, std::string>> out;
    CXMLDoc doc;
    EXPECT_TRUE(doc.Parse(xml)) << doc.GetError() << "\n" << xml;
    EXPECT_TRUE(doc.FindElement(root)) << xml;
    while (doc.FindChildElement("entry"))
    {
        std::map<std::string, std::string> e;
        for (const std::string& n : names)
            e[n] = doc.GetChildAttribute(n);
        out.push_back(e);
    }
    return out;
}

const std::vector<std::string> kConAttrs = {"proto", "dst_ip", "dst_port", "src_ip", "src_port", "ttl", "status"};

struct Conn
{
    std::string proto, dstIp, dstPort, srcIp, srcPort, ttl, status;
    std::map<std::string, std::string> Map() const
    {
        return {{"proto", proto},   {"dst_ip", dstIp}, {"dst_port", dstPort}, {"src_ip", srcIp},
                {"src_port", srcPort}, {"ttl", ttl},   {"status", status}};
    }
};

std::vector<std::map<std::string, std::string>> Maps(const std::vector<Conn>& conns)
{
    std::vector<std::map<std::string, std::string>> out;
    for (const Conn& c : conns)
        out.push_back(c.Map());
    return out;
}

// The "conlist" document as CXMLDoc builds it.
std::string ConlistByDocument(const std::vector<Conn>& conns)
{
    CXMLDoc doc;
    doc.AddElement("conlist");
    for (const Conn& c : conns)
    {
        doc.AddElement("entry", std::string(), true);
        const std::string values[] = {c.proto, c.dstIp, c.dstPort, c.srcIp, c.srcPort, c.ttl, c.status};
        for (size_t i = 0; i < kConAttrs.size(); ++i)
            doc.SetAttribute(XML_CHILD, kConAttrs[i], values[i]);
    }
    return doc.GetDocument();
}
} // namespace

TEST(LinuxProcessor, GrepProbe)
{
    const struct { const char* reply; bool grep; } cases[] = {
        {kBusyboxGrep, true},
        {"\r\nUsage: grep [OPTION]... PATTERNS [FILE]...\r\nTry 'grep --help' for more information.", true},
        {"\r\nsh: grep: not found", false},
        {"\r\n-sh: /bin/grep: No such file or directory", false},
        {"\r\n'grep' is not recognized as an internal or external command", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.reply);
        CTableLink link;
        link.Set("grep", c.reply);
        CLinuxShellCmdProcessor p(link);
        EXPECT_EQ(p.HasGrep(), c.grep);
        EXPECT_EQ(link.Sent(), std::vector<std::string>{"grep"});
    }
}

TEST(LinuxProcessor, CapabilitiesAndStartupScript)
{
    CTableLink link;
    CLinuxShellCmdProcessor p(link);
    link.ClearSent();
    EXPECT_EQ(p.GetCapabilities(),
              "<shell name=\"Linux\" script_format=\"native\" mac_filter=\"enable\" ping=\"enable\" "
              "port_forward=\"enable\" bandwidth=\"enable\" con_list=\"enable\" TCPNAT_settings=\"enable\" "
              "proc_kill=\"enable\" syslog_config=\"enable\" kernel_mod=\"enable\" nat_usage=\"enable\" "
              "mem_usage=\"enable\" cpu_usage=\"enable\" rt_usage=\"enable\"/>\r\n");
    p.RunStartupScript();
    EXPECT_TRUE(link.Sent().empty());
}

// Codes that read one number, with the text of the file for some.
TEST(LinuxProcessor, NumbersFromKernelFiles)
{
    const std::string meminfo24 = RouterFile("linux24", "/proc/meminfo");
    const std::string meminfo26 = RouterFile("linux26", "/proc/meminfo");
    const std::string small = AsRead("MemTotal:        16384 kB\nMemFree:          2048 kB\nBuffers:           512 kB\n");
    const std::string noFree = AsRead("MemTotal:        16384 kB\nMemFree:             0 kB\n");
    const std::string slab24 = RouterFile("linux24", "/proc/slabinfo");
    const std::string slabSmp = RouterFile("linux24-smp", "/proc/slabinfo");
    const std::string slab26 = RouterFile("linux26", "/proc/slabinfo");
    const struct
    {
        const char* what;
        int code;
        bool grep;
        std::string key, reply;
        int value;
        bool handled, textIsReply;
    } cases[] = {
        {"conntrack max", CMD_NAT_MAX, true, "cat /proc/sys/net/ipv4/netfilter/ip_conntrack_max",
         RouterFile("linux24", "/proc/sys/net/ipv4/netfilter/ip_conntrack_max"), 2048, true, false},
        {"conntrack max missing", CMD_NAT_MAX, true, "cat /proc/sys/net/ipv4/netfilter/ip_conntrack_max", "", 0, true,
         false},
        {"conntrack use, slabinfo 1.1", CMD_NAT_USED, true, "cat /proc/slabinfo", slab24, 37, true, true},
        {"conntrack use, slabinfo 1.1 SMP", CMD_NAT_USED, true, "cat /proc/slabinfo", slabSmp, 212, true, true},
        {"conntrack use, slabinfo 2.1, expect row first", CMD_NAT_USED, true, "cat /proc/slabinfo", slab26, 143, true,
         true},
        {"conntrack use without the slab", CMD_NAT_USED, true, "cat /proc/slabinfo",
         AsRead("slabinfo - version: 2.1\nip_conntrack_expect      4      8    136   29    1\n"), 0, true, true},
        {"conntrack use, nf_conntrack slab", CMD_NAT_USED, true, "cat /proc/slabinfo",
         RouterFile("linux414", "/proc/slabinfo"), 286, true, true},
        {"conntrack use, ip_conntrack before nf_conntrack", CMD_NAT_USED, true, "cat /proc/slabinfo",
         AsRead("slabinfo - version: 2.1\nnf_conntrack      9     15    272   15    1\n"
                "ip_conntrack      0     14    288   14    1\n"),
         0, true, true},
        {"conntrack use, only the nf_conntrack_expect slab", CMD_NAT_USED, true, "cat /proc/slabinfo",
         AsRead("slabinfo - version: 2.1\nnf_conntrack_expect      4      8    136   29    1\n"), 0, true, true},
        {"memory total 2.4", CMD_MEM_TOTAL, true, "cat /proc/meminfo", meminfo24, 14392, true, true},
        {"memory total 2.6", CMD_MEM_TOTAL, true, "cat /proc/meminfo", meminfo26, 30200, true, true},
        {"memory total missing", CMD_MEM_TOTAL, true, "cat /proc/meminfo", "", 0, false, true},
        {"memory used 2.4", CMD_MEM_USED, true, "cat /proc/meminfo", meminfo24, 14392 - 2284, true, true},
        {"memory used 2.6", CMD_MEM_USED, true, "cat /proc/meminfo", meminfo26, 30200 - 6548, true, true},
        {"memory used 16384 - 2048", CMD_MEM_USED, true, "cat /proc/meminfo", small, 14336, true, true},
        {"memory used, nothing free", CMD_MEM_USED, true, "cat /proc/meminfo", noFree, 16384, false, true},
        {"route cache size", CMD_ROUTE_MAX, true, "cat /proc/sys/net/ipv4/route/max_size",
         RouterFile("linux24", "/proc/sys/net/ipv4/route/max_size"), 4096, true, false},
        {"route cache size missing", CMD_ROUTE_MAX, true, "cat /proc/sys/net/ipv4/route/max_size", "", 0, true,
         false},
        {"route cache use with grep", CMD_ROUTE_USED, true, "cat /proc/slabinfo|grep ip_dst_cache",
         Grep(Fixture("linux24", "files/proc/slabinfo"), "ip_dst_cache"), 21, true, false},
        {"route cache use without grep", CMD_ROUTE_USED, false, "cat /proc/slabinfo", slab26, 52, true, false},
        {"route cache use, no slab", CMD_ROUTE_USED, false, "cat /proc/slabinfo", "", 0, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        CTableLink link;
        if (!c.grep)
            link.Set("grep", "\r\nsh: grep: not found");
        link.Set(c.key, c.reply);
        CLinuxShellCmdProcessor p(link);
        link.ClearSent();
        const Outcome o = Ask(p, c.code);
        EXPECT_EQ(o.result.m_code, c.code);
        EXPECT_EQ(o.result.m_param, 7);
        EXPECT_EQ(o.handled, c.handled);
        EXPECT_EQ(o.result.m_value, c.value);
        EXPECT_EQ(o.result.m_text, c.textIsReply ? c.reply : std::string());
        EXPECT_EQ(link.Sent(), std::vector<std::string>{c.key});
    }
}

// Codes whose result is the text a command or file printed.
TEST(LinuxProcessor, RawTexts)
{
    const struct
    {
        int code;
        wxString request;
        std::string key;
        int timeout;
    } cases[] = {
        {CMD_IFCONFIG, wxString(), "ifconfig", 1500},
        {CMD_ROUTE_TABLE, wxString(), "cat /proc/net/route", 1500},
        {CMD_KERNEL_VERSION, wxString(), "cat /proc/version", 1500},
        {CMD_ROUTE_FLUSH, wxString(), "echo 1 > /proc/sys/net/ipv4/route/flush", 1500},
        {CMD_RUN_COMMAND, wxS("/bin/ping -c 3 192.0.2.1"), "/bin/ping -c 3 192.0.2.1", 10000},
        {CMD_PROCESS_LIST, wxString(), "ps", 1500},
    };
    for (const auto& c : cases)
    {
        for (const std::string reply : {"\r\nsome output\r\nof the router", ""})
        {
            SCOPED_TRACE(c.key + " / " + reply);
            CTableLink link;
            link.Set(c.key, reply);
            CLinuxShellCmdProcessor p(link);
            link.ClearSent();
            const Outcome o = Ask(p, c.code, c.request);
            EXPECT_EQ(o.handled, !reply.empty());
            EXPECT_EQ(o.result.m_text, reply);
            EXPECT_EQ(link.Sent(), std::vector<std::string>{c.key});
            EXPECT_EQ(link.Timeouts(), std::vector<int>{c.timeout});
        }
    }
}

TEST(LinuxProcessor, EmptyCommandLineIsNotSentAndCodesNotServedGiveNoResult)
{
    CTableLink link;
    CLinuxShellCmdProcessor p(link);
    link.ClearSent();
    EXPECT_FALSE(Ask(p, CMD_RUN_COMMAND).handled);
    const int notServed[] = {0, CMD_STOP, CMD_QUEUE_EMPTY, CMD_SYSLOG_MESSAGE, CMD_WIRELESS_STATUS, CMD_WIRELESS_APPLY,
                             CMD_ADSL_STATS, CMD_ADSL_EXEC, CMD_RESOURCE_STATE, CMD_CAPABILITIES, 99, -1};
    for (const int code : notServed)
    {
        const Outcome o = Ask(p, code, wxString(), 41);
        EXPECT_FALSE(o.handled) << code;
        EXPECT_EQ(o.result.m_code, code);
        EXPECT_EQ(o.result.m_param, 41);
    }
    EXPECT_TRUE(link.Sent().empty());
}

TEST(LinuxProcessor, SocketFailureOfAnOrdinaryRequestPropagates)
{
    CTableLink link;
    CLinuxShellCmdProcessor p(link);
    link.Fail("cat /proc/meminfo");
    CCommandResult r;
    bool handled = false;
    EXPECT_THROW(p.Process(CCommand(CMD_MEM_TOTAL, 0), r, handled), CRTException);
}

TEST(LinuxProcessor, ConnectionLines)
{
    const std::string longTcp = "tcp      6 3599 ESTABLISHED src=192.168.1.105 dst=203.0.113.66 sport=5001" +
                                std::string(440, ' ') + "dport=6881 src=203.0.113.66";
    const struct
    {
        const char* what;
        std::string line;
        Conn want;
    } cases[] = {
        {"tcp: the original direction",
         "tcp 6 299 ESTABLISHED src=192.168.1.2 dst=10.0.0.1 sport=1025 dport=80 src=10.0.0.1 dst=192.168.1.2 "
         "sport=80 dport=1025 use=1",
         {"tcp", "10.0.0.1", "80", "192.168.1.2", "1025", "299", "ESTABLISHED"}},
        {"udp without a state word",
         "udp      17 28 src=192.168.1.100 dst=192.0.2.53 sport=1045 dport=53 [UNREPLIED] src=192.0.2.53 "
         "dst=198.51.100.23 sport=53 dport=1045 use=1",
         {"udp", "192.0.2.53", "53", "192.168.1.100", "1045", "28", ""}},
        {"icmp: reply addresses do not overwrite",
         "icmp     1 29 src=192.168.1.100 dst=192.0.2.1 type=8 code=0 id=31515 [UNREPLIED] src=192.0.2.1 "
         "dst=198.51.100.23 type=0 code=0 id=31515 use=1",
         {"icmp", "192.0.2.1", "", "192.168.1.100", "", "29", ""}},
        {"gre with keys",
         "gre      47 599 timeout=600, stream_timeout=18000 src=192.168.1.104 dst=203.0.113.40 srckey=0x0 "
         "dstkey=0x1a2b src=203.0.113.40 dst=198.51.100.23 srckey=0x1a2b dstkey=0x0 [ASSURED] use=1",
         {"gre", "203.0.113.40", "", "192.168.1.104", "", "599", ""}},
        {"the index restarts at the protocol",
         "0x0001 udp 17 30 src=10.1.1.1 dport=9", {"udp", "", "9", "10.1.1.1", "", "30", ""}},
        {"a line cut at 511 characters", longTcp,
         {"tcp", "203.0.113.66", "", "192.168.1.105", "5001", "3599", "ESTABLISHED"}},
        {"markup characters", "tcp 6 5 A&B<\"'> src=<x> dport=&", {"tcp", "", "&", "<x>", "", "5", "A&B<\"'>"}},
        {"a lone word", "garbage", {"garbage", "", "", "", "", "", ""}},
        {"bytes above 127", "tcp 6 7 \xe4\xfc\x01 src=\xff", {"tcp", "", "", "\xff", "", "7", ""}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string xml = CLinuxShellCmdProcessor::BuildConnectionList(AsRead(c.line + "\n"));
        EXPECT_EQ(xml, ConlistByDocument({c.want}));
        EXPECT_EQ(Entries(xml, "conlist", kConAttrs), Maps({c.want}));
    }
}

// Expected connections of a helper (ftp, irc, ...) and lines whose first word is no
// protocol name are not connections.
TEST(LinuxProcessor, LinesThatAreNoConnections)
{
    const std::string tcp = "tcp      6 431995 ESTABLISHED src=192.168.1.106 dst=203.0.113.21 sport=1037 dport=21 "
                            "src=203.0.113.21 dst=198.51.100.23 sport=21 dport=1037 [ASSURED] use=2 \n";
    const Conn want = {"tcp", "203.0.113.21", "21", "192.168.1.106", "1037", "431995", "ESTABLISHED"};
    for (const std::string line : {
             "EXPECTING: - use=1 proto=6 src=192.168.1.106 dst=203.0.113.21 sport=0 dport=50123 ",
             "EXPECTING: 296 use=1 proto=17 src=192.0.2.5 dst=198.51.100.23 sport=0 dport=6970 ",
             "EXPECTING:",
             "ESTABLISHED src=192.168.1.2 dst=10.0.0.1 sport=1025 dport=80",
             "src=192.168.1.2 dst=10.0.0.1 sport=1025 dport=80",
             "\xe4\xfc\x01 6 7 src=\xff",
             "Tcp 6 7 src=10.0.0.1",
         })
    {
        SCOPED_TRACE(line);
        EXPECT_EQ(CLinuxShellCmdProcessor::BuildConnectionList(AsRead(line + "\n")), "<conlist/>\r\n");
        EXPECT_EQ(CLinuxShellCmdProcessor::BuildConnectionList(AsRead(tcp + line + "\n" + tcp)),
                  ConlistByDocument({want, want}));
    }
}

TEST(LinuxProcessor, ConnectionListOfA24Router)
{
    const std::string file = RouterFile("linux24", "/proc/net/ip_conntrack");
    CTableLink link;
    link.Set("cat /proc/net/ip_conntrack", file);
    CLinuxShellCmdProcessor p(link);
    const Outcome o = Ask(p, CMD_CONN_LIST);
    EXPECT_TRUE(o.handled);
    EXPECT_EQ(o.result.m_text, file);
    const std::vector<Conn> want = {
        {"tcp", "198.51.100.80", "443", "192.168.1.100", "49213", "431999", "ESTABLISHED"},
        {"tcp", "203.0.113.10", "80", "192.168.1.101", "3312", "117", "TIME_WAIT"},
        {"tcp", "203.0.113.200", "8080", "192.168.1.102", "1033", "54", "SYN_SENT"},
        {"udp", "192.0.2.53", "53", "192.168.1.100", "1045", "28", ""},
        {"udp", "203.0.113.5", "4672", "192.168.1.103", "4672", "176", ""},
        // the 711-character line: only its first 511 characters are read
        {"icmp", "192.0.2.7", "", "192.168.1.100", "", "30", ""},
        {"icmp", "192.0.2.1", "", "192.168.1.100", "", "29", ""},
        {"tcp", "203.0.113.40", "1723", "192.168.1.104", "1061", "431940", "ESTABLISHED"},
        {"gre", "203.0.113.40", "", "192.168.1.104", "", "599", ""},
        {"tcp", "203.0.113.21", "21", "192.168.1.106", "1037", "431995", "ESTABLISHED"},
        {"udp", "192.0.2.123", "123", "192.168.1.1", "123", "2", ""},
        // the ftp data connection it expects ("EXPECTING:") is no connection
    };
    EXPECT_EQ(Entries(o.result.m_xml, "conlist", kConAttrs), Maps(want));
    EXPECT_EQ(o.result.m_xml, ConlistByDocument(want));
    EXPECT_EQ(link.Sent(), (std::vector<std::string>{"grep", "cat /proc/net/ip_conntrack"}));
}

// Without /proc/net/ip_conntrack (kernels without its compatibility files) the IPv4
// lines of /proc/net/nf_conntrack: family name and number in front.
TEST(LinuxProcessor, ConnectionListFromNfConntrack)
{
    const std::string file = RouterFile("linux414", "/proc/net/nf_conntrack");
    CTableLink link;
    link.Set("cat /proc/net/ip_conntrack", ""); // the link's text for a missing file
    link.Set("cat /proc/net/nf_conntrack", file);
    CLinuxShellCmdProcessor p(link);
    link.ClearSent();
    const Outcome o = Ask(p, CMD_CONN_LIST);
    EXPECT_TRUE(o.handled);
    EXPECT_EQ(o.result.m_text, file);
    // the IPv6 lines are left out
    const std::vector<Conn> want = {
        {"tcp", "198.51.100.25", "443", "192.168.1.142", "52814", "7436", "ESTABLISHED"},
        {"udp", "192.0.2.53", "53", "192.168.1.142", "48211", "58", ""},
        {"tcp", "203.0.113.80", "80", "192.168.1.150", "60322", "118", "TIME_WAIT"},
        {"icmp", "192.0.2.1", "", "192.168.1.142", "", "29", ""},
        {"unknown", "224.0.0.1", "", "192.168.1.1", "", "576", ""},
        {"udp", "192.0.2.123", "123", "192.168.1.150", "123", "173", ""},
    };
    EXPECT_EQ(Entries(o.result.m_xml, "conlist", kConAttrs), Maps(want));
    EXPECT_EQ(o.result.m_xml, ConlistByDocument(want));
    EXPECT_EQ(link.Sent(), (std::vector<std::string>{"cat /proc/net/ip_conntrack", "cat /proc/net/nf_conntrack"}));

    const struct
    {
        const char* what;
        std::string line;
        std::vector<Conn> want;
    } cases[] = {
        {"ipv4", "ipv4     2 tcp      6 431999 ESTABLISHED src=192.168.1.2 dst=10.0.0.1 sport=1025 dport=80 "
                 "src=10.0.0.1 dst=192.168.1.2 sport=80 dport=1025 [ASSURED] mark=0 use=2",
         {{"tcp", "10.0.0.1", "80", "192.168.1.2", "1025", "431999", "ESTABLISHED"}}},
        {"ipv6", "ipv6     10 udp      17 27 src=fe80::1 dst=ff02::fb sport=5353 dport=5353 use=2", {}},
        {"no family", "tcp      6 299 ESTABLISHED src=192.168.1.2 dst=10.0.0.1 sport=1025 dport=80", {}},
        {"no family number", "ipv4 tcp 6 299 ESTABLISHED src=192.168.1.2 dport=80", {}},
        {"family only", "ipv4     2", {}},
        {"no protocol name", "ipv4     2 EXPECTING: 6 299 src=192.168.1.2 dport=80", {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CLinuxShellCmdProcessor::BuildConnectionList(AsRead(c.line + "\n"),
                                                               CLinuxShellCmdProcessor::CONN_NF_CONNTRACK),
                  ConlistByDocument(c.want));
    }
}

TEST(LinuxProcessor, EmptyConnectionTable)
{
    for (const std::string file : {"", "\r\n", "\r\n  \r\n\t"})
    {
        CTableLink link;
        link.Set("cat /proc/net/ip_conntrack", file);
        CLinuxShellCmdProcessor p(link);
        const Outcome o = Ask(p, CMD_CONN_LIST);
        EXPECT_TRUE(o.handled);
        EXPECT_EQ(o.result.m_xml, "<conlist/>\r\n");
        EXPECT_EQ(o.result.m_xml, ConlistByDocument({}));
    }
}

TEST(LinuxProcessor, InterfaceCounters)
{
    using E = std::map<std::string, std::string>;
    const struct
    {
        const char* what;
        std::string file;
        bool handled;
        std::vector<E> want;
    } cases[] = {
        {"2.4 with glued counters", RouterFile("linux24", "/proc/net/dev"), true,
         {{{"name", "lo"}, {"recv", "5928"}, {"transm", "5928"}},
          {{"name", "eth0"}, {"recv", "1283905573"}, {"transm", "1761232041"}},
          {{"name", "eth1"}, {"recv", "438240"}, {"transm", "531102"}},
          {{"name", "br0"}, {"recv", "158702348"}, {"transm", "1802003455"}},
          {{"name", "ppp0"}, {"recv", "1165321440"}, {"transm", "72611523"}},
          {{"name", "wl0"}, {"recv", "4103228"}, {"transm", "8310394"}}}},
        {"2.6", RouterFile("linux26", "/proc/net/dev"), true,
         {{{"name", "lo"}, {"recv", "2340"}, {"transm", "2340"}},
          {{"name", "eth1"}, {"recv", "2871203116"}, {"transm", "211930448"}},
          {{"name", "br0"}, {"recv", "96457213"}, {"transm", "1638275004"}},
          {{"name", "wl0"}, {"recv", "88120331"}, {"transm", "1702201992"}}}},
        {"only the header", AsRead(HeadLines(Fixture("linux24", "files/proc/net/dev"), 2)), false, {}},
        {"missing", "", false, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        CTableLink link;
        link.Set("cat /proc/net/dev", c.file);
        CLinuxShellCmdProcessor p(link);
        const Outcome o = Ask(p, CMD_IF_STATS);
        EXPECT_EQ(o.handled, c.handled);
        if (!c.handled)
            continue;
        EXPECT_EQ(o.result.m_text, c.file);
        EXPECT_EQ(Entries(o.result.m_xml, "intstat", {"name", "recv", "transm"}), c.want);
    }
}

TEST(LinuxProcessor, ArpTable)
{
    using E = std::map<std::string, std::string>;
    const std::string modern = AsRead("IP address       HW type     Flags       HW address            Mask     Device\n"
                                      "192.0.2.1        0x1         0x2         02:fc:0a:bb:00:05     *        eth0\n");
    const struct
    {
        const char* what;
        std::string file;
        bool handled;
        std::vector<E> want;
    } cases[] = {
        {"2.4", RouterFile("linux24", "/proc/net/arp"), true,
         {{{"ip", "192.168.1.100"}, {"mac", "00:0C:6E:D4:12:9A"}},
          {{"ip", "192.168.1.103"}, {"mac", "00:16:CB:A0:3F:01"}},
          {{"ip", "198.51.100.1"}, {"mac", "00:00:00:00:00:00"}}}},
        {"lower case of a modern kernel", modern, true, {{{"ip", "192.0.2.1"}, {"mac", "02:FC:0A:BB:00:05"}}}},
        {"only the header", AsRead("IP address       HW type     Flags       HW address            Mask     Device\n"),
         true, {}},
        {"missing", "", false, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        CTableLink link;
        link.Set("cat /proc/net/arp", c.file);
        CLinuxShellCmdProcessor p(link);
        const Outcome o = Ask(p, CMD_ARP_TABLE);
        EXPECT_EQ(o.handled, c.handled);
        if (!c.handled)
            continue;
        EXPECT_EQ(o.result.m_text, c.file);
        EXPECT_EQ(Entries(o.result.m_xml, "arp", {"ip", "mac"}), c.want);
    }
}

TEST(LinuxProcessor, WanAddress)
{
    const std::string ifconfig24 = AsRead(Fixture("linux24", "out/ifconfig.txt"));
    const std::string routes24 = RouterFile("linux24", "/proc/net/route");
    const std::string noDefault = AsRead(HeadLines(Fixture("linux24", "files/proc/net/route"), 3));
    const std::string routes26 = RouterFile("linux26", "/proc/net/route");
    const struct
    {
        const char* what;
        std::string ifconfig, routes;
        bool handled;
        std::string address;
    } cases[] = {
        {"busybox, default route on ppp0", ifconfig24, routes24, true, "198.51.100.23"},
        {"net-tools 1.x", AsRead("eth1      Link encap:Ethernet  HWaddr 00:1D:7E:4A:5B:6D\n"
                                 "          inet addr:203.0.113.9  Bcast:203.0.113.255  Mask:255.255.255.0\n"
                                 "          UP BROADCAST RUNNING MULTICAST  MTU:1500  Metric:1\n"),
         routes26, true, "203.0.113.9"},
        {"net-tools 2.x, default route on eth1", AsRead(Fixture("linux26", "out/ifconfig.txt")), routes26, true,
         "203.0.113.77"},
        {"net-tools 2.x, address last on the line", AsRead("eth1: flags=4163<UP,BROADCAST,RUNNING>  mtu 1500\n"
                                                           "        inet 203.0.113.78\n"
                                                           "        ether 00:1d:7e:4a:5b:6d\n"),
         routes26, true, "203.0.113.78"},
        {"net-tools 2.x, only inet6",
         AsRead("eth1: flags=4163<UP,BROADCAST,RUNNING>  mtu 1500\n"
                "        inet6 fe80::21d:7eff:fe4a:5b6d  prefixlen 64  scopeid 0x20<link>\n"
                "        ether 00:1d:7e:4a:5b:6d  txqueuelen 1000  (Ethernet)\n"),
         routes26, false, ""},
        {"net-tools 2.x, inet without an address", AsRead("eth1: flags=4163<UP,BROADCAST,RUNNING>  mtu 1500\n"
                                                          "        inet   \n"
                                                          "        ether 00:1d:7e:4a:5b:6d\n"),
         routes26, false, ""},
        {"no default route", ifconfig24, noDefault, false, ""},
        {"no ifconfig", "", routes24, false, ""},
        {"no routing table", ifconfig24, "", false, ""},
        {"garbage", "\r\n\xff\x01 addr:", "\r\nIface Destination a b c d\r\n: : : : : : :", false, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        CTableLink link;
        link.Set("ifconfig", c.ifconfig);
        link.Set("cat /proc/net/route", c.routes);
        CLinuxShellCmdProcessor p(link);
        link.ClearSent();
        const Outcome o = Ask(p, CMD_WAN_IP);
        EXPECT_EQ(o.handled, c.handled);
        EXPECT_EQ(o.result.m_text, c.address);
        EXPECT_EQ(link.Sent(), (std::vector<std::string>{"ifconfig", "cat /proc/net/route"}));
    }
}

TEST(LinuxProcessor, RouterAddress)
{
    const std::string old = AsRead(Fixture("linux24", "out/ifconfig.txt"));
    const std::string onlyBr0 = AsRead(Fixture("linux24", "out/ifconfig-br0.txt"));
    const std::string deviceNotFound = AsRead(Fixture("linux26", "out/ifconfig-eth0.txt"));
    const std::string cpuinfo = AsRead(Fixture("linux24", "files/proc/cpuinfo"));
    const std::string noBogo = AsRead("cpu model\t\t: BCM3302 V0.6\nsystem type\t\t: Broadcom BCM947XX\nprocessor\t: 0\n");
    const std::string e0 = "ifconfig eth0", all = "ifconfig", b0 = "ifconfig br0", cpu = "cat /proc/cpuinfo";
    const struct
    {
        const char* what;
        std::map<std::string, std::vector<std::string>> replies;
        std::map<std::string, int> failures;
        bool handled;
        std::string text;
        int value;
        std::vector<std::string> sent;
    } cases[] = {
        {"found on eth0", {{e0, {AsRead(Fixture("linux24", "out/ifconfig-eth0.txt"))}}}, {}, true,
         "00:90:4C:1A:2B:3C", 1, {e0}},
        {"no eth0: the br0 line of the listing", {{e0, {deviceNotFound}}, {all, {onlyBr0}}}, {}, true,
         "00:90:4C:1A:2B:3C", 1, {e0, e0, all}},
        {"the eth0 line of the listing", {{all, {"", old}}}, {}, true, "00:90:4C:1A:2B:3C", 1, {e0, e0, all, all}},
        {"net-tools 2: found with ifconfig br0",
         {{e0, {deviceNotFound}},
          {all, {AsRead(Fixture("linux26", "out/ifconfig.txt"))}},
          {b0, {"", AsRead(Fixture("linux26", "out/ifconfig-br0.txt"))}}},
         {}, true, "00:1D:7E:4A:5B:6C", 1, {e0, e0, all, b0, b0}},
        {"no address: the CPU", {{cpu, {cpuinfo}}}, {}, true,
         cpuinfo.substr(0, cpuinfo.find("BogoMIPS")), 1, {e0, e0, all, all, all, b0, b0, b0, b0, cpu}},
        {"no address, no BogoMIPS", {{cpu, {noBogo}}}, {}, true, noBogo.substr(0, 50), 1,
         {e0, e0, all, all, all, b0, b0, b0, b0, cpu}},
        {"nothing at all", {}, {}, true, "not found", 0, {e0, e0, all, all, all, b0, b0, b0, b0, cpu}},
        {"a failed try is ignored", {{e0, {AsRead(Fixture("linux24", "out/ifconfig-eth0.txt"))}}}, {{e0, 1}}, true,
         "00:90:4C:1A:2B:3C", 1, {e0, e0}},
        {"three failed tries", {}, {{e0, -1}}, false, "", 0, {e0, e0, e0}},
        {"failing late", {}, {{cpu, -1}}, false, "", 0,
         {e0, e0, all, all, all, b0, b0, b0, b0, cpu, e0, e0, all, all, all, b0, b0, b0, b0, cpu,
          e0, e0, all, all, all, b0, b0, b0, b0, cpu}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        CTableLink link;
        for (const auto& r : c.replies)
            link.Set(r.first, r.second);
        for (const auto& f : c.failures)
            link.Fail(f.first, f.second);
        CLinuxShellCmdProcessor p(link);
        link.ClearSent();
        const Outcome o = Ask(p, CMD_ROUTER_MAC);
        EXPECT_EQ(o.handled, c.handled);
        EXPECT_EQ(o.result.m_text, c.text);
        EXPECT_EQ(o.result.m_value, c.value);
        EXPECT_EQ(link.Sent(), c.sent);
    }
}

TEST(LinuxProcessor, NatTimeouts)
{
    static const char* const dir = "/proc/sys/net/ipv4/netfilter/";
    {
        // 2.4 without the generic and close time-outs: their presets stay.
        CTableLink link;
        for (size_t i = 0; i < CNatParams::COUNT; ++i)
        {
            const std::string name = CNatParams::GetSettingName(i);
            const std::string data = Fixture("linux24", std::string("files") + dir + name);
            link.Set((i + 1 == CNatParams::COUNT ? "cat //" : "cat /") + std::string(dir + 1) + name,
                     data.empty() ? std::string() : AsRead(data));
        }
        CLinuxShellCmdProcessor p(link);
        link.ClearSent();
        const Outcome o = Ask(p, CMD_NF_TIMEOUTS);
        EXPECT_TRUE(o.handled);
        CNatParams want;
        const uint32_t values[] = {600, 432000, 120, 60, 120, 120, 10, 43200, 30, 30, 180, 2048};
        for (size_t i = 0; i < CNatParams::COUNT; ++i)
            want.SetValue(i, values[i]);
        EXPECT_TRUE(o.result.m_natParams == want);
        ASSERT_EQ(link.Sent().size(), size_t(CNatParams::COUNT));
        for (size_t i = 0; i < CNatParams::COUNT; ++i)
            EXPECT_NE(link.Sent()[i].find(CNatParams::GetSettingName(i)), std::string::npos);
        EXPECT_EQ(link.Sent().back(), "cat //proc/sys/net/ipv4/netfilter/ip_conntrack_max");
    }
    {
        // no netfilter at all: the recommended values
        CTableLink link;
        CLinuxShellCmdProcessor p(link);
        const Outcome o = Ask(p, CMD_NF_TIMEOUTS);
        EXPECT_TRUE(o.handled);
        EXPECT_TRUE(o.result.m_natParams == CNatParams());
    }
}

TEST(LinuxProcessor, CpuUsage)
{
    auto stat = [](const char* cpu) { return AsRead(std::string(cpu) + "\ncpu0 1 2 3 4\nctxt 1592355\n"); };
    const struct
    {
        const char* what;
        bool grep;
        std::vector<std::string> samples; // one per read
        std::vector<int> reads;           // reads of each request
        std::vector<bool> handled;
        std::vector<std::pair<int, int>> values;
    } cases[] = {
        {"the first request measures twice, 4 columns", true,
         {stat("cpu  81573 0 57046 3463427"), stat("cpu  81600 2 57050 3463500")}, {2}, {true}, {{106, 33}}},
        {"7 columns, of which four count", false,
         {stat("cpu  20733 0 41267 2311985 112 4310 18205"), stat("cpu  20740 0 41270 2312000 900 900 900")},
         {2},
         {true},
         {{25, 10}}},
        {"equal samples: no busy time", true,
         {stat("cpu  100 0 100 1000"), stat("cpu  100 0 100 1000"), stat("cpu  100 0 100 1000")},
         {2, 1},
         {true, true},
         {{1, 0}, {1, 0}}},
        {"idle going back counts as 0", true, {stat("cpu  100 0 100 1000"), stat("cpu  110 0 100 900")}, {2}, {true},
         {{10, 10}}},
        {"counters going back (a reboot)", true,
         {stat("cpu  100 0 100 1000"), stat("cpu  5 0 5 50"), stat("cpu  9 0 5 60")},
         {2, 1},
         {true, true},
         {{1, 0}, {14, 4}}},
        {"a bad sample keeps the previous one", true,
         {stat("cpu  100 0 100 1000"), stat("cpu  110 0 100 1010"), "\r\ncpu  1 2", "", stat("cpu  130 0 100 1030")},
         {2, 1, 1, 1},
         {true, false, false, true},
         {{20, 10}, {20, 10}, {20, 10}, {40, 20}}},
        {"nothing before the first good sample", true, {"", stat("cpu  100 0 100 1000"), stat("cpu  101 0 100 1001")},
         {2, 1}, {true, true}, {{1200, 200}, {2, 1}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        CTableLink link;
        const std::string key = c.grep ? "cat /proc/stat|grep cpu" : "cat /proc/stat";
        if (!c.grep)
            link.Set("grep", "\r\nsh: grep: not found");
        link.Set(key, c.samples);
        CLinuxShellCmdProcessor p(link);
        CCommandResult r;
        for (size_t i = 0; i < c.reads.size(); ++i)
        {
            link.ClearSent();
            bool handled = false;
            p.Process(CCommand(CMD_CPU_USAGE, 3), r, handled);
            EXPECT_EQ(link.Sent(), std::vector<std::string>(static_cast<size_t>(c.reads[i]), key)) << i;
            EXPECT_EQ(handled, c.handled[i]) << i;
            EXPECT_EQ(std::make_pair(r.m_value, r.m_value2), c.values[i]) << i;
        }
    }
}

TEST(LinuxProcessor, Scripts)
{
    const struct
    {
        const char* what;
        wxString script;
        std::vector<std::string> sent;
    } cases[] = {
        {"two lines, no line end after the second", wxS("iptables -F\nmodprobe -r ip_nat_ftp"),
         {"iptables -F", "modprobe -r ip_nat_ftp"}},
        {"blank lines, leading white space, CR LF", wxS("\n \t first\r\n\r\n\n   second  \r\n\t\n"),
         {"first", "second"}},
        {"nothing to run", wxS(" \r\n\t\n"), {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        CTableLink link;
        std::string joined;
        for (const std::string& line : c.sent)
        {
            link.Set(line, "\r\n<" + line + ">");
            joined += "\r\n<" + line + ">";
        }
        CLinuxShellCmdProcessor p(link);
        link.ClearSent();
        const auto start = std::chrono::steady_clock::now();
        const Outcome o = Ask(p, CMD_RUN_SCRIPT, c.script);
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_TRUE(o.handled);
        EXPECT_EQ(o.result.m_text, joined);
        EXPECT_EQ(link.Sent(), c.sent);
        // a pause after every line
        EXPECT_GE(took, std::chrono::milliseconds(150) * c.sent.size());
    }
}

TEST(LinuxProcessor, DestructorLeavesTheShellAndNeverThrows)
{
    const struct
    {
        const char* what;
        bool connected, exitEnds, fails;
        std::vector<std::string> sent;
    } cases[] = {
        {"exit and logout", true, false, false, {"exit", "logout"}},
        {"exit ends the session", true, true, false, {"exit"}},
        {"not connected", false, false, false, {}},
        {"the link fails", true, false, true, {"exit"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        CTableLink link;
        link.m_exitEndsSession = c.exitEnds;
        {
            CLinuxShellCmdProcessor p(link);
            link.ClearSent();
            link.m_connected = c.connected;
            if (c.fails)
                link.Fail("exit");
        }
        EXPECT_EQ(link.Sent(), c.sent);
    }
}

TEST(LinuxProcessor, GarbageFromTheRouterNeverBreaksAnything)
{
    // Bytes of every value, with the words and separators the readers look for.
    static const char* const words[] = {"\r\n", "\n", " ", "\t", ":", "|", "src=", "dport=", "0x", "cpu ",
                                        "MemTotal", "MemFree", "ip_conntrack", "ip_dst_cache", "addr:", "face",
                                        "bytes", "Iface", "Destination", "00000000", "HW address", "IP address",
                                        "eth0", "br0", "BogoMIPS", "00:11:22:33:44:55", "&<\"'>"};
    std::mt19937 rng(20240607);
    auto garbage = [&] {
        std::string s;
        const size_t parts = rng() % 300;
        for (size_t i = 0; i < parts; ++i)
        {
            if (rng() % 3 == 0)
                s += words[rng() % std::size(words)];
            else
                s += static_cast<char>(rng() % 256);
        }
        return s;
    };
    const int codes[] = {CMD_NAT_MAX,  CMD_NAT_USED,  CMD_MEM_TOTAL, CMD_MEM_USED,    CMD_ROUTE_MAX, CMD_ROUTE_USED,
                         CMD_CPU_USAGE, CMD_CONN_LIST, CMD_IF_STATS,  CMD_ARP_TABLE,   CMD_IFCONFIG,  CMD_ROUTE_TABLE,
                         CMD_WAN_IP,   CMD_ROUTER_MAC, CMD_NF_TIMEOUTS, CMD_KERNEL_VERSION, CMD_PROCESS_LIST};
    for (int round = 0; round < 60; ++round)
    {
        CTableLink link;
        link.m_other = garbage;
        CLinuxShellCmdProcessor p(link);
        for (const int code : codes)
        {
            const Outcome o = Ask(p, code);
            EXPECT_EQ(o.result.m_code, code);
            if (!o.result.m_xml.empty())
            {
                CXMLDoc doc;
                EXPECT_TRUE(doc.Parse(o.result.m_xml)) << doc.GetError();
            }
        }
    }
}
