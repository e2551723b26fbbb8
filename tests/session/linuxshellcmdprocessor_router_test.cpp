// The Linux processor over a real link: busybox telnetd and sshd serving the scripted
// router shell with the Linux fixtures, and sshd serving this machine's own busybox
// shell for the read-only requests.

#include "core/conparams.h"
#include "core/xmldoc.h"
#include "linuxfixture.h"
#include "peers/peerrouter.h"
#include "peers/sshdpeer.h"
#include "session/command.h"
#include "session/commandcode.h"
#include "session/commandresult.h"
#include "session/linuxshellcmdprocessor.h"
#include "session/memhostkeystore.h"
#include "session/rsshsocket.h"
#include "session/telnetlink.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

using namespace linuxfixture;

namespace
{
struct Served
{
    bool handled = false;
    CCommandResult result;
};

Served Serve(CShellCmdProcessor& p, int code, const wxString& text = wxString())
{
    Served s;
    p.Process(CCommand(code, 5, text), s.result, s.handled);
    EXPECT_EQ(s.result.m_code, code);
    EXPECT_EQ(s.result.m_param, 5);
    return s;
}

// One attribute of every entry of a document.
std::vector<std::string> Column(const std::string& xml, const std::string& root, const std::string& name)
{
    std::vector<std::string> out;
    CXMLDoc doc;
    EXPECT_TRUE(doc.Parse(xml)) << doc.GetError();
    if (!doc.FindElement(root))
        return out;
    while (doc.FindChildElement("entry"))
        out.push_back(doc.GetChildAttribute(name));
    return out;
}

// A Linux router behind busybox telnetd or sshd, and a logged-in link to it.
class LinuxRouter
{
public:
    LinuxRouter(bool ssh, const std::string& fixture) : m_router(ssh, fixture) {}

    bool Start(std::string& why)
    {
        if (!m_router.Start(why))
            return false;
        link.Connect(m_router.Params());
        return true;
    }

    CTelnetLink link;

private:
    CPeerRouter m_router;
};

// What a fixture router answers.
struct Expected
{
    const char* fixture;
    bool grep;
    int natMax, natUsed, memTotal, memUsed, routeMax, routeUsed;
    size_t connections;
    std::vector<std::string> interfaces;
    std::vector<std::string> arpMacs;
    const char* wan; // null: no result
    const char* mac;
    std::vector<uint32_t> nat;
};

const Expected kRouters[] = {
    {"linux24", true, 2048, 37, 14392, 14392 - 2284, 4096, 21, 11,
     {"lo", "eth0", "eth1", "br0", "ppp0", "wl0"},
     {"00:0C:6E:D4:12:9A", "00:16:CB:A0:3F:01", "00:00:00:00:00:00"},
     "198.51.100.23", "00:90:4C:1A:2B:3C",
     {600, 432000, 120, 60, 120, 120, 10, 43200, 30, 30, 180, 2048}},
    {"linux26-nogrep", false, 4096, 143, 30200, 30200 - 6548, 8192, 52, 3,
     {"lo", "eth1", "br0", "wl0"},
     {"00:1B:63:C4:7E:10", "00:25:9C:01:02:03"},
     "203.0.113.77", "00:1D:7E:4A:5B:6C",
     {600, 7440, 120, 60, 120, 120, 10, 60, 30, 30, 180, 4096}},
};

// The folder whose files a fixture serves (its base when it has none of its own).
std::string FilesOf(const std::string& fixture)
{
    return fixture == "linux26-nogrep" ? "linux26" : fixture;
}

class LinuxRouterTest : public testing::TestWithParam<std::tuple<bool, size_t>>
{
};

std::string ParamName(const testing::TestParamInfo<std::tuple<bool, size_t>>& i)
{
    return TransportFixtureName(std::get<0>(i.param), kRouters[std::get<1>(i.param)].fixture);
}
} // namespace

TEST_P(LinuxRouterTest, MainRequests)
{
    const Expected& e = kRouters[std::get<1>(GetParam())];
    const std::string files = FilesOf(e.fixture);
    LinuxRouter router(std::get<0>(GetParam()), e.fixture);
    std::string why;
    if (!router.Start(why))
        GTEST_SKIP() << why;

    std::unique_ptr<CShellCmdProcessor> made = CShellCmdProcessor::Create(router.link);
    auto* p = dynamic_cast<CLinuxShellCmdProcessor*>(made.get());
    ASSERT_NE(p, nullptr) << router.link.GetTranscript();
    EXPECT_EQ(p->HasGrep(), e.grep);

    const struct { int code; int value; } numbers[] = {
        {CMD_NAT_MAX, e.natMax}, {CMD_NAT_USED, e.natUsed}, {CMD_MEM_TOTAL, e.memTotal},
        {CMD_MEM_USED, e.memUsed}, {CMD_ROUTE_MAX, e.routeMax}, {CMD_ROUTE_USED, e.routeUsed},
    };
    std::map<int, std::string> texts;
    for (const auto& n : numbers)
    {
        const Served s = Serve(*p, n.code);
        EXPECT_TRUE(s.handled) << n.code;
        EXPECT_EQ(s.result.m_value, n.value) << n.code;
        texts[n.code] = s.result.m_text;
    }
    EXPECT_EQ(texts[CMD_NAT_USED], RouterFile(files, "/proc/slabinfo"));
    EXPECT_EQ(texts[CMD_MEM_TOTAL], RouterFile(files, "/proc/meminfo"));

    // A fixture's counters stand still.
    for (int i = 0; i < 2; ++i)
    {
        const Served cpu = Serve(*p, CMD_CPU_USAGE);
        EXPECT_TRUE(cpu.handled);
        EXPECT_EQ(std::make_pair(cpu.result.m_value, cpu.result.m_value2), std::make_pair(1, 0));
    }

    const Served con = Serve(*p, CMD_CONN_LIST);
    EXPECT_TRUE(con.handled);
    EXPECT_EQ(con.result.m_text, RouterFile(files, "/proc/net/ip_conntrack"));
    EXPECT_EQ(con.result.m_xml, CLinuxShellCmdProcessor::BuildConnectionList(con.result.m_text));
    EXPECT_EQ(Column(con.result.m_xml, "conlist", "proto").size(), e.connections);

    const Served dev = Serve(*p, CMD_IF_STATS);
    EXPECT_TRUE(dev.handled);
    EXPECT_EQ(Column(dev.result.m_xml, "intstat", "name"), e.interfaces);

    const Served arp = Serve(*p, CMD_ARP_TABLE);
    EXPECT_TRUE(arp.handled);
    EXPECT_EQ(Column(arp.result.m_xml, "arp", "mac"), e.arpMacs);

    const Served ifconfig = Serve(*p, CMD_IFCONFIG);
    EXPECT_TRUE(ifconfig.handled);
    EXPECT_EQ(SkipLineEnds(ifconfig.result.m_text), SkipLineEnds(AsRead(Fixture(files, "out/ifconfig.txt"))));
    EXPECT_EQ(Serve(*p, CMD_ROUTE_TABLE).result.m_text, RouterFile(files, "/proc/net/route"));
    EXPECT_EQ(Serve(*p, CMD_KERNEL_VERSION).result.m_text, RouterFile(files, "/proc/version"));

    const Served wan = Serve(*p, CMD_WAN_IP);
    EXPECT_EQ(wan.handled, e.wan != nullptr);
    EXPECT_EQ(wan.result.m_text, e.wan ? e.wan : "");

    const Served mac = Serve(*p, CMD_ROUTER_MAC);
    EXPECT_TRUE(mac.handled);
    EXPECT_EQ(mac.result.m_text, e.mac);
    EXPECT_EQ(mac.result.m_value, 1);

    const Served nat = Serve(*p, CMD_NF_TIMEOUTS);
    EXPECT_TRUE(nat.handled);
    for (size_t i = 0; i < CNatParams::COUNT; ++i)
        EXPECT_EQ(nat.result.m_natParams.GetValue(i), e.nat[i]) << CNatParams::GetSettingName(i);

    const Served ping = Serve(*p, CMD_RUN_COMMAND, wxS("/bin/ping -c 3 192.0.2.1"));
    EXPECT_TRUE(ping.handled);
    EXPECT_NE(ping.result.m_text.find("3 packets transmitted, 3 packets received"), std::string::npos);
    const Served ps = Serve(*p, CMD_PROCESS_LIST);
    EXPECT_TRUE(ps.handled);
    EXPECT_NE(ps.result.m_text.find("  PID "), std::string::npos);

    const Served script = Serve(*p, CMD_RUN_SCRIPT, wxS("echo first\n\n  echo second"));
    EXPECT_TRUE(script.handled);
    EXPECT_LT(script.result.m_text.find("first"), script.result.m_text.find("second")) << script.result.m_text;

    made.reset();
    EXPECT_FALSE(router.link.IsConnected());
}

INSTANTIATE_TEST_SUITE_P(Fixtures, LinuxRouterTest,
                         testing::Combine(testing::Bool(), testing::Range<size_t>(0, std::size(kRouters))),
                         ParamName);

namespace
{
std::string Unix(const std::string& text)
{
    std::string out;
    for (const char c : text)
        if (c != '\r')
            out += c;
    return out;
}

std::string Trimmed(std::string text)
{
    text = SkipLineEnds(text);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

long long MemInfo(const std::string& meminfo, const std::string& key)
{
    const size_t at = meminfo.find(key + ":");
    return at == std::string::npos ? -1 : std::atoll(meminfo.c_str() + at + key.size() + 1);
}

// Interface name to received bytes, from /proc/net/dev.
std::map<std::string, unsigned long long> Received(const std::string& dev)
{
    std::map<std::string, unsigned long long> out;
    std::istringstream in(dev);
    std::string line;
    for (int i = 0; std::getline(in, line); ++i)
    {
        const size_t colon = line.find(':');
        if (i < 2 || colon == std::string::npos)
            continue;
        const size_t start = line.find_first_not_of(' ');
        out[line.substr(start, colon - start)] = std::strtoull(line.c_str() + colon + 1, nullptr, 10);
    }
    return out;
}

std::vector<std::string> ArpMacs(const std::string& arp)
{
    std::vector<std::string> out;
    std::istringstream in(arp);
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line))
    {
        std::istringstream cells(line);
        std::string ip, type, flags, mac;
        if (cells >> ip >> type >> flags >> mac)
        {
            for (char& c : mac)
                c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
            out.push_back(mac);
        }
    }
    return out;
}
} // namespace

// Only requests that read: memory, interfaces, ARP, CPU, kernel version, routes and the
// capabilities. Nothing that writes, flushes or runs a script may be sent here.
TEST(LinuxProcessorOnThisMachine, ReadOnlyRequestsMatchProc)
{
    CSshdPeer sshd;
    sshd.UseMachineShell();
    if (!sshd.Start())
        GTEST_SKIP() << sshd.Reason();
    CMemHostKeyStore keys;
    CRSSHSocket::SetHostKeyStore(&keys);
    struct Reset
    {
        ~Reset() { CRSSHSocket::SetHostKeyStore(nullptr); }
    } reset;
    CConParams params;
    params.m_host = wxS("127.0.0.1");
    params.m_proto = CConParams::PROTO_SSH;
    params.m_port = static_cast<uint16_t>(sshd.Port());
    params.m_user = sshd.User();
    params.m_password = sshd.Password();
    params.m_shell.clear(); // the login shell is busybox sh already
    CTelnetLink link;
    link.Connect(params);
    CLinuxShellCmdProcessor p(link);
    EXPECT_TRUE(p.HasGrep()) << link.GetTranscript();

    CXMLDoc caps;
    ASSERT_TRUE(caps.Parse(p.GetCapabilities()));
    ASSERT_TRUE(caps.FindElement("shell"));
    EXPECT_EQ(caps.GetAttribute("name"), "Linux");

    EXPECT_EQ(Trimmed(Unix(Serve(p, CMD_KERNEL_VERSION).result.m_text)), Trimmed(testutil::ReadFile("/proc/version")));
    const Served routes = Serve(p, CMD_ROUTE_TABLE);
    EXPECT_TRUE(routes.handled);
    EXPECT_EQ(Trimmed(Unix(routes.result.m_text)), Trimmed(testutil::ReadFile("/proc/net/route")));

    const std::string meminfo = testutil::ReadFile("/proc/meminfo");
    const long long total = MemInfo(meminfo, "MemTotal");
    const Served memTotal = Serve(p, CMD_MEM_TOTAL);
    EXPECT_TRUE(memTotal.handled);
    EXPECT_EQ(memTotal.result.m_value, total);
    const Served memUsed = Serve(p, CMD_MEM_USED);
    EXPECT_TRUE(memUsed.handled);
    EXPECT_NEAR(memUsed.result.m_value, total - MemInfo(meminfo, "MemFree"), total / 8);

    const auto before = Received(testutil::ReadFile("/proc/net/dev"));
    const Served dev = Serve(p, CMD_IF_STATS);
    const auto after = Received(testutil::ReadFile("/proc/net/dev"));
    EXPECT_TRUE(dev.handled);
    const std::vector<std::string> names = Column(dev.result.m_xml, "intstat", "name");
    const std::vector<std::string> recv = Column(dev.result.m_xml, "intstat", "recv");
    ASSERT_EQ(names.size(), before.size());
    for (size_t i = 0; i < names.size(); ++i)
    {
        SCOPED_TRACE(names[i]);
        ASSERT_EQ(before.count(names[i]), 1u);
        const unsigned long long bytes = std::strtoull(recv[i].c_str(), nullptr, 10);
        EXPECT_GE(bytes, before.at(names[i]));
        EXPECT_LE(bytes, after.at(names[i]));
    }

    const Served arp = Serve(p, CMD_ARP_TABLE);
    EXPECT_TRUE(arp.handled);
    EXPECT_EQ(Column(arp.result.m_xml, "arp", "mac"), ArpMacs(testutil::ReadFile("/proc/net/arp")));

    // Clock ticks of all processors between two samples: at most the time since the first.
    const long hz = sysconf(_SC_CLK_TCK);
    long cpus = 0;
    {
        std::istringstream stat(testutil::ReadFile("/proc/stat"));
        for (std::string line; std::getline(stat, line);)
            cpus += line.compare(0, 3, "cpu") == 0 && line.size() > 3 && line[3] >= '0' && line[3] <= '9';
    }
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 2; ++i)
    {
        const Served cpu = Serve(p, CMD_CPU_USAGE);
        const long long ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        EXPECT_TRUE(cpu.handled);
        EXPECT_GE(cpu.result.m_value, 1);
        EXPECT_GE(cpu.result.m_value2, 0);
        EXPECT_LE(cpu.result.m_value2, cpu.result.m_value);
        EXPECT_LE(cpu.result.m_value, (ms * hz / 1000 + 2) * cpus) << ms << " ms";
    }
}
