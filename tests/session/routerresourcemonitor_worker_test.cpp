// The resource monitor fed by the real link worker: the Linux fixture routers behind
// busybox telnetd and sshd, their results handed to the monitor in the order they come,
// as the monitoring logic does, and the commands it works out sent back as scripts.

#include "workertestutil.h"
#include "core/conparams.h"
#include "core/xmldoc.h"
#include "peers/peerrouter.h"
#include "session/command.h"
#include "session/iapplog.h"
#include "session/routercaps.h"
#include "session/routerresourcemonitor.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace
{
class CLogList : public IAppLog
{
public:
    void AddAppLogText(const wxString& text) override { texts.push_back(text.ToStdString()); }
    std::vector<std::string> texts;
};

// The connections of a "conlist" document, each "proto|dst_ip|dst_port|src_ip|src_port|ttl|status".
std::vector<std::string> Connections(const std::string& xml)
{
    std::vector<std::string> out;
    CXMLDoc doc;
    if (!doc.Parse(xml) || !doc.FindElement("conlist"))
        return {"<no conlist>"};
    while (doc.FindChildElement("entry"))
    {
        std::string row;
        for (const char* a : {"proto", "dst_ip", "dst_port", "src_ip", "src_port", "ttl", "status"})
            row += (row.empty() ? "" : "|") + doc.GetChildAttribute(a);
        out.push_back(row);
    }
    return out;
}

// "element/attribute" to value of every attribute of a "state" document.
std::map<std::string, std::string> StateOf(const std::string& xml)
{
    std::map<std::string, std::string> out;
    CXMLDoc doc;
    if (!doc.Parse(xml) || !doc.FindElement("state"))
        return out;
    for (const char* element : {"nat", "rt", "mem", "cpu"}) // in document order
    {
        if (!doc.FindChildElement(element))
            continue;
        for (const char* a : {"boot_cnt", "repair_cnt", "sizechange_cnt", "total_cnt", "used_cnt", "alloc_cnt",
                              "leaked", "free", "usage"})
        {
            const std::string value = doc.GetChildAttribute(a);
            if (!value.empty())
                out[std::string(element) + "/" + a] = value;
        }
    }
    return out;
}

struct Slab
{
    uint32_t active, num, objsize, objperslab, pagesperslab;
};

std::vector<uint32_t> Figures(const CSlabStats& s)
{
    return {s.m_activeObjs, s.m_numObjs, s.m_objSize, s.m_objPerSlab, s.m_pagesPerSlab};
}

const char kNatMax[] = "/proc/sys/net/ipv4/netfilter/ip_conntrack_max";

// What the monitor makes of a fixture router, worked out by hand from its files.
struct Expected
{
    const char* fixture;
    int natUsed; // the CMD_NAT_USED value
    Slab nat, route;
    std::map<std::string, std::string> state; // empty: not checked
    std::vector<std::string> commands;
    std::vector<std::string> log;
    std::vector<std::string> connections;
};

const std::vector<std::string> kLinux26Connections = {
    "tcp|198.51.100.9|22|192.168.10.20|50432|7439|ESTABLISHED",
    "udp|192.0.2.53|53|192.168.10.20|38211|179|",
    "udp|192.0.2.123|123|203.0.113.77|123|25|",
};

const Expected kRouters[] = {
    // linux24: slabinfo 1.1 rows "ip_conntrack 37 50 384 5 5 1" and "ip_dst_cache 21 40
    // 192 2 2 1": objects per slab 50 / 5 = 10 and 40 / 2 = 20; ip_conntrack_max 2048,
    // route max_size 4096; MemTotal 14392, MemFree 2284, no swap, kernel 2.4.20: the
    // buffer flush is set up. Used memory 14392 - 2284 = 12108, 12108 * 100 / 14392 = 84 %.
    // Sizing: routing target RoundDown(4096 * (1 + 20) / 100) = 860 is below 4096 and
    // 2284 kB are free (no shrinking); the conntrack table wants its floor 10 * 100 =
    // 1000, below 2048: no command. Leaked: 37 objects - 11 connections = 26. The CPU
    // counters stand still: total 1, busy 0.
    {"linux24", 37, {37, 50, 384, 10, 1}, {21, 40, 192, 20, 1},
     {{"nat/boot_cnt", "0"}, {"nat/repair_cnt", "0"}, {"nat/sizechange_cnt", "0"}, {"nat/total_cnt", "2048"},
      {"nat/used_cnt", "37"}, {"nat/alloc_cnt", "50"}, {"nat/leaked", "26"},
      {"rt/boot_cnt", "0"}, {"rt/repair_cnt", "0"}, {"rt/sizechange_cnt", "0"}, {"rt/total_cnt", "4096"},
      {"rt/used_cnt", "21"}, {"rt/alloc_cnt", "40"}, {"rt/leaked", "0"},
      {"mem/boot_cnt", "0"}, {"mem/total_cnt", "14392"}, {"mem/used_cnt", "12108"}, {"mem/free", "2284"},
      {"mem/usage", "84 %"}, {"cpu/boot_cnt", "0"}, {"cpu/total_cnt", "1"}, {"cpu/used_cnt", "0"}},
     {"echo '1'>/proc/sys/vm/bdflush\n"},
     {},
     {"tcp|198.51.100.80|443|192.168.1.100|49213|431999|ESTABLISHED",
      "tcp|203.0.113.10|80|192.168.1.101|3312|117|TIME_WAIT",
      "tcp|203.0.113.200|8080|192.168.1.102|1033|54|SYN_SENT",
      "udp|192.0.2.53|53|192.168.1.100|1045|28|",
      "udp|203.0.113.5|4672|192.168.1.103|4672|176|",
      "icmp|192.0.2.7||192.168.1.100||30|", // the first of the line of 711 characters
      "icmp|192.0.2.1||192.168.1.100||29|",
      "tcp|203.0.113.40|1723|192.168.1.104|1061|431940|ESTABLISHED",
      "gre|203.0.113.40||192.168.1.104||599|",
      "tcp|203.0.113.21|21|192.168.1.106|1037|431995|ESTABLISHED",
      "udp|192.0.2.123|123|192.168.1.1|123|2|"}}, // not the EXPECTING line
    // linux26: slabinfo 2.1 rows "ip_conntrack 143 168 288 14 1" and "ip_dst_cache 52 60
    // 256 15 1"; ip_conntrack_max 4096, max_size 8192; MemTotal 30200, MemFree 6548,
    // kernel 2.6: no buffer flush. Used 30200 - 6548 = 23652, * 100 / 30200 = 78 %.
    // Sizing: routing target RoundDown(8192 * 21 / 100 = 1720) = 1710 < 8192; conntrack
    // floor 14 * 100 = 1400 < 4096, 6548 kB free: no command. Leaked: 143 - 3 = 140.
    {"linux26", 143, {143, 168, 288, 14, 1}, {52, 60, 256, 15, 1},
     {{"nat/boot_cnt", "0"}, {"nat/repair_cnt", "0"}, {"nat/sizechange_cnt", "0"}, {"nat/total_cnt", "4096"},
      {"nat/used_cnt", "143"}, {"nat/alloc_cnt", "168"}, {"nat/leaked", "140"},
      {"rt/boot_cnt", "0"}, {"rt/repair_cnt", "0"}, {"rt/sizechange_cnt", "0"}, {"rt/total_cnt", "8192"},
      {"rt/used_cnt", "52"}, {"rt/alloc_cnt", "60"}, {"rt/leaked", "0"},
      {"mem/boot_cnt", "0"}, {"mem/total_cnt", "30200"}, {"mem/used_cnt", "23652"}, {"mem/free", "6548"},
      {"mem/usage", "78 %"}, {"cpu/boot_cnt", "0"}, {"cpu/total_cnt", "1"}, {"cpu/used_cnt", "0"}},
     {},
     {},
     kLinux26Connections},
    // linux26-natleak: linux26 with "ip_conntrack 2400 2408 288 14 1". Use 4096 - 2400 =
    // 1696 free, 100 - 1696 * 100 / 4096 = 59 %; target RoundDown(4096 * 79 / 100 = 3235)
    // = 3234, within memory (room 931 slabs * 14 + 2408 = 15442) and below 4096 with
    // 6548 kB free: no resize. 2400 objects >= 3 connections + 1000: a leak, the first of
    // the session: the limit goes to one slab (14), then to the 2400 in use.
    {"linux26-natleak", 2400, {2400, 2408, 288, 14, 1}, {52, 60, 256, 15, 1},
     {{"nat/repair_cnt", "1"}, {"nat/boot_cnt", "0"}, {"nat/sizechange_cnt", "0"}, {"nat/total_cnt", "4096"},
      {"nat/used_cnt", "2400"}, {"nat/alloc_cnt", "2408"}, {"nat/leaked", "2397"}},
     {std::string("echo 14 > ") + kNatMax + "\necho 2400 > " + kNatMax + "\n"},
     {"NAT cache leak detected, try to repair."},
     kLinux26Connections},
    // linux414: no ip_conntrack files; slabinfo 2.1 row "nf_conntrack 286 300 272 15 1",
    // "ip_dst_cache 174 200 160 25 1"; the IPv4 lines of /proc/net/nf_conntrack. No swap
    // and a kernel that is not 2.6: the buffer flush line as for 2.4.
    {"linux414", 286, {286, 300, 272, 15, 1}, {174, 200, 160, 25, 1},
     {},
     {"echo '1'>/proc/sys/vm/bdflush\n"},
     {},
     {"tcp|198.51.100.25|443|192.168.1.142|52814|7436|ESTABLISHED",
      "udp|192.0.2.53|53|192.168.1.142|48211|58|",
      "tcp|203.0.113.80|80|192.168.1.150|60322|118|TIME_WAIT",
      "icmp|192.0.2.1||192.168.1.142||29|",
      "unknown|224.0.0.1||192.168.1.1||576|",
      "udp|192.0.2.123|123|192.168.1.150|123|173|"}},
};

class MonitorOnWorker : public testing::TestWithParam<std::tuple<bool, size_t>>
{
protected:
    void SetUp() override { ResetRouterCaps(g_routerCaps); }
    void TearDown() override { ResetRouterCaps(g_routerCaps); }
};

std::string ParamName(const testing::TestParamInfo<std::tuple<bool, size_t>>& i)
{
    return TransportFixtureName(std::get<0>(i.param), kRouters[std::get<1>(i.param)].fixture);
}
} // namespace

TEST_P(MonitorOnWorker, FiguresStateAndCommands)
{
    const Expected& e = kRouters[std::get<1>(GetParam())];
    CPeerRouter router(std::get<0>(GetParam()), e.fixture);
    std::string why;
    if (!router.Start(why))
        GTEST_SKIP() << why;

    CEventSink sink;
    CLinkToRouter worker(&sink);
    for (const int code : {CMD_KERNEL_VERSION, CMD_MEM_USED, CMD_NAT_MAX, CMD_ROUTE_MAX, CMD_CONN_LIST, CMD_NAT_USED,
                           CMD_CPU_USAGE})
        worker.PushCommand(CCommand(code, 0));
    worker.Start(router.Params());
    ASSERT_TRUE(sink.WaitFor(worker, [&] { return sink.QueueEmpties() >= 1 || sink.exited; }))
        << worker.GetLastText();
    ASSERT_FALSE(sink.exited) << sink.exitCode << "\n" << worker.GetLastText();

    // The results in the order they came, as the monitoring logic takes them.
    CLogList log;
    CRouterResourceMonitor monitor;
    monitor.Init(&log);
    monitor.SetLeakRepair(true);
    std::vector<std::string> commands;
    std::vector<std::string> connections;
    for (const CCommandResult& r : sink.results)
    {
        if (r.m_code == CMD_CAPABILITIES)
            ParseShellCaps(r.m_text, g_routerCaps);
        if (r.m_code == CMD_CONN_LIST)
        {
            connections = Connections(r.m_xml);
            monitor.SetListedConnections(static_cast<uint32_t>(connections.size()));
        }
        if (r.m_code == CMD_NAT_USED)
        {
            EXPECT_EQ(r.m_value, e.natUsed);
        }
        bool flag = false;
        wxString command;
        monitor.OnResult(r, flag, command, true);
        if (!command.empty())
        {
            commands.push_back(command.ToStdString());
            worker.PushCommand(CCommand(CMD_RUN_SCRIPT, 0, command));
        }
    }
    EXPECT_TRUE(g_routerCaps.con_list);
    EXPECT_EQ(connections, e.connections);
    EXPECT_EQ(Figures(monitor.GetNatStats()),
              (std::vector<uint32_t>{e.nat.active, e.nat.num, e.nat.objsize, e.nat.objperslab, e.nat.pagesperslab}));
    EXPECT_EQ(Figures(monitor.GetRouteStats()), (std::vector<uint32_t>{e.route.active, e.route.num, e.route.objsize,
                                                                       e.route.objperslab, e.route.pagesperslab}));
    if (!e.state.empty())
    {
        std::map<std::string, std::string> state = StateOf(monitor.BuildStateXml());
        for (const auto& [key, value] : e.state)
            EXPECT_EQ(state[key], value) << key;
    }
    EXPECT_EQ(commands, e.commands);
    EXPECT_EQ(log.texts, e.log);

    // The commands reach the router as scripts, line by line.
    ASSERT_TRUE(sink.WaitFor(worker, [&] {
        size_t done = 0;
        for (const CCommandResult& r : sink.results)
            done += r.m_code == CMD_RUN_SCRIPT;
        return done == commands.size() || sink.exited;
    }));
    worker.Stop();
    const std::string received = router.Received();
    for (const std::string& c : commands)
        for (size_t at = 0, nl; (nl = c.find('\n', at)) != std::string::npos; at = nl + 1)
            EXPECT_NE(received.find(c.substr(at, nl - at)), std::string::npos) << c.substr(at, nl - at);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, MonitorOnWorker,
                         testing::Combine(testing::Bool(), testing::Range<size_t>(0, std::size(kRouters))),
                         ParamName);
