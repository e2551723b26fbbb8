#include "session/scriptgenerator.h"

#include "core/configdata.h"
#include "peers/configfolder.h"
#include "scriptgentestutil.h"
#include "session/iapplog.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
class CRecordingLog : public IAppLog
{
public:
    void AddAppLogText(const wxString& text) override { entries.push_back(text); }
    std::vector<wxString> entries;
};

// A generator with the seed "AB" and no configuration.
CScriptGenerator MakeGenerator(IAppLog* log = nullptr, bool xml = false)
{
    CScriptGenerator g(nullptr, log, [] {
        CMACEntry e;
        e.m_mac = "00:11:22:33:44:AB";
        return std::vector<CMACEntry>{e};
    });
    g.SetXmlFormat(xml);
    return g;
}

CMACList List(int kind, std::vector<CMACEntry> entries, bool blockOthers = false)
{
    CMACList l(kind);
    l.m_entries = std::move(entries);
    l.m_blockOthers = blockOthers;
    return l;
}

const std::string kMacHead = "iptables -t mangle -N velmoAB\n"
                             "iptables -t mangle -F velmoAB\n"
                             "iptables -t mangle -D PREROUTING -m state --state NEW -j velmoAB\n"
                             "iptables -t mangle -A PREROUTING  -m state --state NEW -j velmoAB\n";
const std::string kPfHead = "iptables -t nat -N velmonatAB\n"
                            "iptables -N velmopfAB\n"
                            "iptables -t nat -F velmonatAB\n"
                            "iptables -F velmopfAB\n"
                            "iptables -t nat -D PREROUTING -j velmonatAB\n"
                            "iptables -D FORWARD -j velmopfAB\n"
                            "iptables -t nat -I PREROUTING 1 -j velmonatAB\n"
                            "iptables -I FORWARD 1 -j velmopfAB\n";
const std::string kPfTail = "iptables -t nat -A velmonatAB -j RETURN\n"
                            "iptables -A velmopfAB -j RETURN\n";
} // namespace

TEST(ScriptGenerator, ChainSeed)
{
    struct Case
    {
        const char* stored;         // nullptr: nothing stored
        std::vector<std::string> adapters;
        const char* seed;
        const char* storedAfter;    // nullptr: still nothing stored
        bool adaptersAsked;
    };
    const std::vector<Case> cases = {
        {"Q7", {"00:1B:47:01:AE:5F"}, "Q7", "Q7", false},
        {nullptr, {"00:1B:47:01:AE:5F", "00:1B:47:01:AE:CE"}, "5F", "5F", true},
        {"", {"00:1B:47:01:AE:5F"}, "5F", "5F", true},
        {nullptr, {}, "", nullptr, true},
        // A stored value that is not two letters or digits is not used.
        {";reboot", {"00:1B:47:01:AE:5F"}, "5F", "5F", true},
        {"a b", {"00:1B:47:01:AE:5F"}, "5F", "5F", true},
        {"X", {"00:1B:47:01:AE:5F"}, "5F", "5F", true},
        {";;", {"00:1B:47:01:AE:;;"}, "", ";;", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stored ? c.stored : "(none)");
        ConfigFolder folder;
        {
            CConfigData config(folder.user, folder.machine);
            if (c.stored)
                config.SetChainSeed(c.stored);
        }
        CConfigData config(folder.user, folder.machine);
        bool asked = false;
        CScriptGenerator g(&config, nullptr, [&] {
            asked = true;
            std::vector<CMACEntry> list;
            for (const std::string& mac : c.adapters)
                list.push_back(Mac(mac));
            return list;
        });
        EXPECT_EQ(asked, c.adaptersAsked);
        EXPECT_EQ(g.GetSeed(), c.seed);
        EXPECT_EQ(g.GetMacChain(), wxString("velmo") + c.seed);
        EXPECT_EQ(g.GetNatChain(), wxString("velmonat") + c.seed);
        EXPECT_EQ(g.GetPortForwardChain(), wxString("velmopf") + c.seed);
        CConfigData reread(folder.user, folder.machine);
        EXPECT_EQ(reread.GetChainSeed(), c.storedAfter ? c.storedAfter : "");
    }
}

TEST(ScriptGenerator, ChainSeedWithoutConfigurationOrWithFailingAdapters)
{
    CScriptGenerator none(nullptr, nullptr, [] {
        CMACEntry e;
        e.m_mac = "00:1B:47:01:AE:5F";
        return std::vector<CMACEntry>{e};
    });
    EXPECT_EQ(none.GetSeed(), "5F");
    CScriptGenerator failing(nullptr, nullptr, []() -> std::vector<CMACEntry> { throw std::runtime_error("no"); });
    EXPECT_EQ(failing.GetSeed(), "");
    EXPECT_EQ(failing.GetMacChain(), "velmo");
}

TEST(ScriptGenerator, SysctlDirectory)
{
    EXPECT_EQ(CScriptGenerator::GetSysctlDir("tcp_syncookies"), "/proc/sys/net/ipv4/");
    EXPECT_EQ(CScriptGenerator::GetSysctlDir("ip_conntrack_max"), "/proc/sys/net/ipv4/netfilter/");
    EXPECT_EQ(CScriptGenerator::GetSysctlDir("icmp_echo_ignore_broadcasts"), "/proc/sys/net/ipv4/");
}

TEST(ScriptGenerator, Presets)
{
    const std::string net = "/proc/sys/net/ipv4/netfilter/";
    const std::string ip4 = "/proc/sys/net/ipv4/";
    struct Case
    {
        const char* name;
        std::function<wxString(const CScriptGenerator&)> build;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"nat", &CScriptGenerator::GetNatOptScript,
         "echo \"600\">" + net + "ip_conntrack_generic_timeout\n"
         "echo \"10\">" + net + "ip_conntrack_icmp_timeout\n"
         "echo \"5\">" + net + "ip_conntrack_tcp_timeout_close\n"
         "echo \"10\">" + net + "ip_conntrack_tcp_timeout_close_wait\n"
         "echo \"15\">" + net + "ip_conntrack_tcp_timeout_fin_wait\n"
         "echo \"60\">" + net + "ip_conntrack_tcp_timeout_time_wait\n"
         "echo \"60\">" + net + "ip_conntrack_udp_timeout\n"
         "echo \"1\">" + net + "ip_conntrack_tcp_be_liberal\n"
         "echo \"120\">" + net + "ip_conntrack_tcp_timeout_syn_sent\n"},
        {"tcp", &CScriptGenerator::GetTcpOptScript,
         "echo \"15\">" + ip4 + "tcp_fin_timeout\n"
         "echo \"1800\">" + ip4 + "tcp_keepalive_time\n"
         "echo \"180\">" + ip4 + "tcp_keepalive_intvl\n"
         "echo \"2\">" + ip4 + "tcp_keepalive_probes\n"
         "echo \"1\">" + ip4 + "tcp_orphan_retries\n"
         "echo \"1\">" + ip4 + "tcp_syncookies\n"
         "echo \"4\">" + ip4 + "tcp_synack_retries\n"
         "echo \"4\">" + ip4 + "tcp_syn_retries\n"
         "echo \"1\">" + ip4 + "tcp_window_scaling\n"
         "echo \"1\">" + ip4 + "tcp_tw_reuse\n"
         "echo \"1\">" + ip4 + "tcp_sack \n"
         "echo \"0\">" + ip4 + "tcp_timestamps \n"},
        {"p2p", &CScriptGenerator::GetP2POptScript,
         "echo \"1800\">" + net + "ip_conntrack_tcp_timeout_established\n"
         "echo \"300\">" + net + "ip_conntrack_generic_timeout\n"
         "echo \"30\">" + net + "ip_conntrack_udp_timeout\n"
         "echo \"120\">" + net + "ip_conntrack_udp_timeout_stream\n"
         "echo \"5\">" + net + "ip_conntrack_tcp_timeout_close\n"
         "echo \"10\">" + net + "ip_conntrack_tcp_timeout_close_wait\n"
         "echo \"15\">" + net + "ip_conntrack_tcp_timeout_fin_wait\n"
         "echo \"60\">" + net + "ip_conntrack_tcp_timeout_time_wait\n"
         "echo \"120\">" + net + "ip_conntrack_tcp_timeout_syn_sent\n"},
        {"www", &CScriptGenerator::GetWWWOptScript,
         "echo \"432000\">" + net + "ip_conntrack_tcp_timeout_established\n"},
        {"icmp", &CScriptGenerator::GetIcmpOptScript,
         "echo \"1\">" + ip4 + "icmp_echo_ignore_broadcasts\n"
         "echo \"1\">" + ip4 + "icmp_ignore_bogus_error_responses\n"},
    };
    const CScriptGenerator g = MakeGenerator();
    for (const Case& c : cases)
        EXPECT_EQ(c.build(g).ToStdString(), c.text) << c.name;
}

TEST(ScriptGenerator, ShellForms)
{
    CRecordingLog log;
    const CScriptGenerator g = MakeGenerator(&log);
    EXPECT_EQ(g.BuildCustomSysctlScript({{"ip_conntrack_max", "4096"},
                                         {"tcp_syncookies", "1"},
                                         {"ip_local_port_range", "1024 65000"},
                                         {"tcp_rmem", "4096\t87380\t174760"}})
                  .ToStdString(),
              "echo \"4096\">/proc/sys/net/ipv4/netfilter/ip_conntrack_max\n"
              "echo \"1\">/proc/sys/net/ipv4/tcp_syncookies\n"
              "echo \"1024 65000\">/proc/sys/net/ipv4/ip_local_port_range\n"
              "echo \"4096\t87380\t174760\">/proc/sys/net/ipv4/tcp_rmem\n");
    EXPECT_EQ(g.BuildProcKillScript({"tr69c", "tr64", "siproxd", "udhcpd.old", "g++"}).ToStdString(),
              "killall -9 tr69c\nkillall -9 tr64\nkillall -9 siproxd\nkillall -9 udhcpd.old\nkillall -9 g++\n");
    EXPECT_EQ(g.BuildKernelModScript({"ip_nat_h323", "ip_conntrack_h323", "nf-nat-sip"}).ToStdString(),
              "rmmod -a\nrmmod ip_nat_h323\nrmmod ip_conntrack_h323\nrmmod nf-nat-sip\n");
    EXPECT_EQ(g.BuildSyslogConfigScript("192.168.1.10", 514, 4).ToStdString(),
              "killall -9 syslogd\nsyslogd -R 192.168.1.10:514 -r 4 -l 4&\n");
    EXPECT_EQ(g.BuildSyslogConfigScript("10.0.0.2", 65535, 7).ToStdString(),
              "killall -9 syslogd\nsyslogd -R 10.0.0.2:65535 -r 7 -l 7&\n");
    // Empty lists: no lines, apart from "rmmod -a".
    EXPECT_EQ(g.BuildCustomSysctlScript({}), "");
    EXPECT_EQ(g.BuildProcKillScript({}), "");
    EXPECT_EQ(g.BuildKernelModScript({}).ToStdString(), "rmmod -a\n");
    EXPECT_EQ(g.GetStartupScript(), "");
    EXPECT_TRUE(log.entries.empty());
}

TEST(ScriptGenerator, MacChain)
{
    const std::string add = "iptables -t mangle -A velmoAB";
    const std::string logPrefix = " -j LOG --log-prefix \"MAC blocked\"\n";
    struct Case
    {
        const char* name;
        CMACList white, black;
        bool log;
        std::string body;
    };
    const CMACEntry allowed = Mac("00:1B:47:01:AE:CE");
    const CMACEntry blocked = Mac("00:1b:47:01:ae:cf", true);
    const std::vector<Case> cases = {
        {"empty lists", List(0, {}), List(1, {}), true, add + " -j RETURN\n"},
        {"white list, block others, log", List(0, {allowed, blocked}, true), List(1, {Mac("AA:BB:CC:DD:EE:FF")}), true,
         add + " -m mac --mac-source 00:1B:47:01:AE:CE -j RETURN\n" +
         add + " -m mac --mac-source 00:1b:47:01:ae:cf -j DROP\n" +
         add + "  -j LOG --log-prefix \"MAC blocked\"\n" +
         add + "  -j DROP\n"},
        {"white list, block others, no log", List(0, {allowed}, true), List(1, {}), false,
         add + " -m mac --mac-source 00:1B:47:01:AE:CE -j RETURN\n" + add + "  -j DROP\n"},
        {"black list, log", List(0, {allowed}), List(1, {Mac("AA:BB:CC:DD:EE:FF"), Mac("00:00:00:00:00:01")}), true,
         add + " -m mac --mac-source 00:1B:47:01:AE:CE -j RETURN\n" +
         add + " -m mac --mac-source AA:BB:CC:DD:EE:FF" + logPrefix +
         add + " -m mac --mac-source AA:BB:CC:DD:EE:FF -j DROP\n" +
         add + " -m mac --mac-source 00:00:00:00:00:01" + logPrefix +
         add + " -m mac --mac-source 00:00:00:00:00:01 -j DROP\n" +
         add + " -j RETURN\n"},
        {"black list, no log", List(0, {}), List(1, {Mac("AA:BB:CC:DD:EE:FF")}), false,
         add + " -m mac --mac-source AA:BB:CC:DD:EE:FF -j DROP\n" + add + " -j RETURN\n"},
    };
    const CScriptGenerator g = MakeGenerator();
    for (const Case& c : cases)
        EXPECT_EQ(g.BuildMacFilterScript(c.white, c.black, c.log).ToStdString(), kMacHead + c.body) << c.name;
}

TEST(ScriptGenerator, PortForwardChains)
{
    using R = CPortForwardRule;
    struct Case
    {
        const char* name;
        std::vector<R> rules;
        std::string body;
    };
    const std::vector<Case> cases = {
        {"no rules", {}, ""},
        {"tcp, translated port", {Rule(R::PROTO_TCP, "192.168.1.20", 8080, 8080, 80)},
         "iptables -A velmopfAB -p tcp -d 192.168.1.20 --dport 80:80 -j ACCEPT\n"
         "iptables -t nat -A velmonatAB -p tcp --dport 8080:8080 -j DNAT --to 192.168.1.20:80\n"},
        {"udp, range end 0 is one port", {Rule(R::PROTO_UDP, "10.0.0.5", 53, 0, 53)},
         "iptables -A velmopfAB -p udp -d 10.0.0.5 --dport 53:53 -j ACCEPT\n"
         "iptables -t nat -A velmonatAB -p udp --dport 53:53 -j DNAT --to 10.0.0.5:53\n"},
        {"any protocol", {Rule(R::PROTO_ANY, "10.0.0.5", 4662, 4662, 4662)},
         "iptables -A velmopfAB -p tcp -d 10.0.0.5 --dport 4662:4662 -j ACCEPT\n"
         "iptables -t nat -A velmonatAB -p tcp --dport 4662:4662 -j DNAT --to 10.0.0.5:4662\n"
         "iptables -A velmopfAB -p udp -d 10.0.0.5 --dport 4662:4662 -j ACCEPT\n"
         "iptables -t nat -A velmonatAB -p udp --dport 4662:4662 -j DNAT --to 10.0.0.5:4662\n"},
        {"range keeps its ports", {Rule(R::PROTO_TCP, "10.0.0.5", 6881, 6889, 7000)},
         "iptables -A velmopfAB -p tcp -d 10.0.0.5 --dport 6881:6889 -j ACCEPT\n"
         "iptables -t nat -A velmonatAB -p tcp --dport 6881:6889 -j DNAT --to 10.0.0.5:6881-6889\n"},
        {"disabled rule", {Rule(R::PROTO_TCP, "10.0.0.5", 80, 80, 80, false)}, ""},
        {"in order, disabled left out",
         {Rule(R::PROTO_UDP, "10.0.0.6", 1, 1, 65535), Rule(R::PROTO_TCP, "10.0.0.5", 80, 80, 80, false),
          Rule(R::PROTO_TCP, "10.0.0.7", 65535, 65535, 1)},
         "iptables -A velmopfAB -p udp -d 10.0.0.6 --dport 65535:65535 -j ACCEPT\n"
         "iptables -t nat -A velmonatAB -p udp --dport 1:1 -j DNAT --to 10.0.0.6:65535\n"
         "iptables -A velmopfAB -p tcp -d 10.0.0.7 --dport 1:1 -j ACCEPT\n"
         "iptables -t nat -A velmonatAB -p tcp --dport 65535:65535 -j DNAT --to 10.0.0.7:1\n"},
    };
    const CScriptGenerator g = MakeGenerator();
    for (const Case& c : cases)
        EXPECT_EQ(g.BuildPortForwardScript(c.rules).ToStdString(), kPfHead + c.body + kPfTail) << c.name;
    EXPECT_EQ(CScriptGenerator::GetIptablesProto(0), "");
    EXPECT_EQ(CScriptGenerator::GetIptablesProto(1), " -p tcp");
    EXPECT_EQ(CScriptGenerator::GetIptablesProto(2), " -p udp");
    EXPECT_EQ(CScriptGenerator::GetIptablesProto(3), "");
}

TEST(ScriptGenerator, XmlForms)
{
    using R = CPortForwardRule;
    const CScriptGenerator g = MakeGenerator(nullptr, true);
    struct Case
    {
        const char* name;
        std::function<wxString()> build;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"www preset", [&] { return g.GetWWWOptScript(); },
         "<script type=\"TCPNAT_settings\">\r\n"
         "<entry name=\"ip_conntrack_tcp_timeout_established\" val=\"432000\"/>\r\n"
         "</script>\r\n"},
        {"icmp preset", [&] { return g.GetIcmpOptScript(); },
         "<script type=\"TCPNAT_settings\">\r\n"
         "<entry name=\"icmp_echo_ignore_broadcasts\" val=\"1\"/>\r\n"
         "<entry name=\"icmp_ignore_bogus_error_responses\" val=\"1\"/>\r\n"
         "</script>\r\n"},
        {"custom", [&] { return g.BuildCustomSysctlScript({{"ip_conntrack_max", "4096"}, {"tcp_syncookies", "1"}}); },
         "<script type=\"TCPNAT_settings\">\r\n"
         "<entry name=\"/proc/sys/net/ipv4/netfilter/ip_conntrack_max\" val=\"4096\"/>\r\n"
         "<entry name=\"/proc/sys/net/ipv4/tcp_syncookies\" val=\"1\"/>\r\n"
         "</script>\r\n"},
        {"kill", [&] { return g.BuildProcKillScript({"tr69c", "tr64"}); },
         "<script type=\"proc_kill\">\r\n<entry name=\"tr69c\"/>\r\n<entry name=\"tr64\"/>\r\n</script>\r\n"},
        {"modules", [&] { return g.BuildKernelModScript({"ip_nat_sip"}); },
         "<script type=\"kernel_mod\">\r\n<entry name=\"ip_nat_sip\"/>\r\n</script>\r\n"},
        {"no modules", [&] { return g.BuildKernelModScript({}); }, ""},
        {"syslog", [&] { return g.BuildSyslogConfigScript("192.168.1.10", 514, 4); },
         "<script type=\"syslog_config\" ip=\"192.168.1.10\" port=\"514\" level=\"4\"/>\r\n"},
        {"mac, block others",
         [&] {
             return g.BuildMacFilterScript(List(0, {Mac("00:1B:47:01:AE:CE"), Mac("00:1B:47:01:AE:CF", true)}, true),
                                           List(1, {Mac("AA:BB:CC:DD:EE:FF")}), true);
         },
         "<script type=\"mac_filter\" log=\"1\">\r\n"
         "<entry mac=\"00:1B:47:01:AE:CE\" action=\"enable\"/>\r\n"
         "<entry mac=\"00:1B:47:01:AE:CF\" action=\"disable\"/>\r\n"
         "<entry mac=\"*\" action=\"disable\"/>\r\n"
         "</script>\r\n"},
        {"mac, black list",
         [&] { return g.BuildMacFilterXml(List(0, {}), List(1, {Mac("AA:BB:CC:DD:EE:FF")}), false); },
         "<script type=\"mac_filter\" log=\"0\">\r\n"
         "<entry mac=\"AA:BB:CC:DD:EE:FF\" action=\"disable\"/>\r\n"
         "</script>\r\n"},
        {"mac, empty", [&] { return g.BuildMacFilterScript(List(0, {}), List(1, {}), false); },
         "<script type=\"mac_filter\" log=\"0\"/>\r\n"},
        {"port forward",
         [&] {
             R range = Rule(R::PROTO_ANY, "10.0.0.5", 6881, 6889, 7000);
             range.m_name = wxString(L"p2p\n\u00e9");
             return g.BuildPortForwardScript({Rule(R::PROTO_TCP, "192.168.1.20", 8080, 8080, 80, true, "web <&\"'>"),
                                              Rule(R::PROTO_UDP, "10.0.0.5", 53, 53, 53, false), range});
         },
         "<script type=\"port_forward\">\r\n"
         "<entry name=\"web &lt;&amp;&quot;&apos;&gt;\" type=\"1\" from_port=\"8080\" from_port_to=\"8080\" "
         "to=\"192.168.1.20\" to_port=\"80\"/>\r\n"
         "<entry name=\"p2p__\" type=\"0\" from_port=\"6881\" from_port_to=\"6889\" to=\"10.0.0.5\" "
         "to_port=\"6881\"/>\r\n"
         "</script>\r\n"},
        {"port forward, none", [&] { return g.BuildPortForwardXml({}); }, "<script type=\"port_forward\"/>\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.build().ToStdString(), c.text) << c.name;
}

TEST(ScriptGenerator, PresetXmlForms)
{
    struct Case
    {
        std::function<wxString(const CScriptGenerator&)> build;
        const CSysctlSetting* rows;
        size_t count;
    };
    const std::vector<Case> cases = {
        {&CScriptGenerator::GetNatOptScript, g_natOptSettings, 9},
        {&CScriptGenerator::GetTcpOptScript, g_tcpOptSettings, 12},
        {&CScriptGenerator::GetP2POptScript, g_p2pOptSettings, 9},
        {&CScriptGenerator::GetWWWOptScript, g_wwwOptSettings, 1},
        {&CScriptGenerator::GetIcmpOptScript, g_icmpOptSettings, 2},
    };
    const CScriptGenerator g = MakeGenerator(nullptr, true);
    for (const Case& c : cases)
    {
        std::string text = "<script type=\"TCPNAT_settings\">\r\n";
        for (size_t i = 0; i < c.count; ++i)
            text += "<entry name=\"" + wxString(c.rows[i].name).ToStdString() + "\" val=\"" +
                    wxString(c.rows[i].value).ToStdString() + "\"/>\r\n";
        text += "</script>\r\n";
        EXPECT_EQ(c.build(g).ToStdString(), text);
    }
    // The two names with a blank keep it.
    EXPECT_NE(g.GetTcpOptScript().Find("<entry name=\"tcp_sack \" val=\"1\"/>"), wxNOT_FOUND);
    EXPECT_NE(g.GetTcpOptScript().Find("<entry name=\"tcp_timestamps \" val=\"0\"/>"), wxNOT_FOUND);
}

// Hostile values never reach a line: the script is the one built without them, and
// each one leaves a notice.
TEST(ScriptGenerator, HostileValuesAreSkipped)
{
    const std::vector<std::string> hostile = {
        "00:1B:47:01:AE:CE;reboot",
        "10.0.0.1 -j ACCEPT; reboot #",
        "$(reboot)",
        "`reboot`",
        "tr69c reboot",
        "tr69c\nreboot",
        "tr69c\rreboot",
        "\"tr69c\"",
        "tr'69c",
        "tr69c;",
        "tr69c|sh",
        "tr69c&",
        "../../etc",
        "-a",
        "",
        " tr69c",
        "tr69c\t",
        std::string("tr69c\0reboot", 12),
        std::string(65, 'a'),
    };
    for (bool xml : {false, true})
    {
        for (const std::string& h : hostile)
        {
            SCOPED_TRACE(testing::Message() << (xml ? "xml " : "shell ") << '"' << h << '"');
            const wxString w = wxString::From8BitData(h.data(), h.size());
            CRecordingLog log;
            const CScriptGenerator g = MakeGenerator(&log, xml);
            const CScriptGenerator clean = MakeGenerator(nullptr, xml);

            EXPECT_EQ(g.BuildProcKillScript({"tr64", h}), clean.BuildProcKillScript({"tr64"}));
            EXPECT_EQ(g.BuildKernelModScript({h, "ip_nat_sip"}), clean.BuildKernelModScript({"ip_nat_sip"}));
            EXPECT_EQ(g.BuildCustomSysctlScript({{w, "1"}, {"tcp_syncookies", "1"}}),
                      clean.BuildCustomSysctlScript({{"tcp_syncookies", "1"}}));
            EXPECT_EQ(g.BuildCustomSysctlScript({{"tcp_syncookies", w}}), "");
            EXPECT_EQ(g.BuildSyslogConfigScript(w, 514, 4), "");
            const CMACList white = List(0, {Mac(h), Mac("00:1B:47:01:AE:CE")});
            const CMACList black = List(1, {Mac(h)});
            EXPECT_EQ(g.BuildMacFilterScript(white, black, true),
                      clean.BuildMacFilterScript(List(0, {Mac("00:1B:47:01:AE:CE")}), List(1, {}), true));
            CPortForwardRule bad = Rule(CPortForwardRule::PROTO_TCP, "10.0.0.5", 80, 80, 80);
            bad.m_ip = w;
            EXPECT_EQ(g.BuildPortForwardScript({bad}), clean.BuildPortForwardScript({}));
            EXPECT_EQ(log.entries.size(), 8u);
            for (const wxString& e : log.entries)
                EXPECT_EQ(e.Find('\n'), wxNOT_FOUND) << e;
        }
    }
}

TEST(ScriptGenerator, ValueChecks)
{
    struct Case
    {
        std::function<bool(const std::string&)> check;
        const char* what;
        std::vector<std::string> good, bad;
    };
    auto ip = [](const std::string& s) { return CScriptGenerator::IsValidIPv4(s); };
    auto sysName = [](const std::string& s) { return CScriptGenerator::IsValidSysctlName(s); };
    auto sysValue = [](const std::string& s) { return CScriptGenerator::IsValidSysctlValue(s); };
    const std::vector<Case> cases = {
        {&CScriptGenerator::IsValidMAC, "mac",
         {"00:1B:47:01:AE:CE", "aa:bb:cc:dd:ee:ff", "00:00:00:00:00:00"},
         {"00:1B:47:01:AE:CE;reboot", "00-1B-47-01-AE-CE", "00:1B:47:01:AE", "00:1B:47:01:AE:C", "0:1B:47:01:AE:CE:",
          "00:1G:47:01:AE:CE", "001B:47:01:AE:CE:", " 00:1B:47:01:AE:C", ""}},
        {ip, "ipv4",
         {"0.0.0.0", "10.0.0.1", "192.168.1.254", "255.255.255.255"},
         {"10.0.0.1 -j ACCEPT; reboot #", "256.0.0.1", "10.0.0", "10.0.0.1.", "10.0.0.1.2", "010.0.0.1", "10..0.1",
          "1.2.3.4 ", " 1.2.3.4", "1.2.3.-4", "1.2.3.4/24", "a.b.c.d", "1000.0.0.1", "$(reboot)", ""}},
        {&CScriptGenerator::IsValidProgramName, "program",
         {"tr69c", "udhcpd", "g++", "a.out", "x-y_z", "9p"},
         {"-9", ".hidden", "a b", "a;b", "a\"b", "a'b", "a\nb", "a/b", "$(reboot)", "a*", ""}},
        {&CScriptGenerator::IsValidModuleName, "module",
         {"ip_nat_h323", "nf-nat-sip", "8021q"},
         {"-a", "ip.nat", "a b", "a;b", "a/b", "a\nb", ""}},
        {sysName, "sysctl name",
         {"ip_conntrack_max", "tcp_syncookies"},
         {"tcp_sack ", "../x", "conf/all/rp_filter", "a b", "_x", ""}},
        {sysValue, "sysctl value",
         {"0", "-1", "4096 87380 174760", "1024\t65000"},
         {"", " 1", "1 ", "1  2", "1-2", "1.5", "$(reboot)", "\"1\"", "1\n", "--1"}},
    };
    for (const Case& c : cases)
    {
        for (const std::string& v : c.good)
            EXPECT_TRUE(c.check(v)) << c.what << " \"" << v << '"';
        for (const std::string& v : c.bad)
            EXPECT_FALSE(c.check(v)) << c.what << " \"" << v << '"';
    }
}

TEST(ScriptGenerator, BadPortsLevelsAndProtocols)
{
    using R = CPortForwardRule;
    CRecordingLog log;
    const CScriptGenerator g = MakeGenerator(&log);
    for (int port : {0, 65536, -1, 70000, -65535})
        EXPECT_EQ(g.BuildSyslogConfigScript("192.168.1.10", port, 4), "") << port;
    for (int level : {-1, 8})
        EXPECT_EQ(g.BuildSyslogConfigScript("192.168.1.10", 514, level), "") << level;
    const std::vector<R> bad = {
        Rule(R::PROTO_TCP, "10.0.0.5", 0, 0, 80),       // from port 0
        Rule(R::PROTO_TCP, "10.0.0.5", 80, 80, 0),      // to port 0
        Rule(R::PROTO_TCP, "10.0.0.5", 90, 80, 80),     // range end below its start
        Rule(3, "10.0.0.5", 80, 80, 80),                // unknown protocol
        Rule(-1, "10.0.0.5", 80, 80, 80),
    };
    for (const R& r : bad)
        EXPECT_EQ(g.BuildPortForwardScript({r}).ToStdString(), kPfHead + kPfTail);
    EXPECT_EQ(log.entries.size(), 12u);
}
