#include "session/routerresourcemonitor.h"

#include "core/xmldoc.h"
#include "linuxfixture.h"
#include "session/commandcode.h"
#include "session/commandresult.h"
#include "session/iapplog.h"
#include "session/routercaps.h"

#include <wx/arrstr.h>
#include <wx/intl.h>
#include <wx/translation.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace
{
const char kRouteMax[] = "/proc/sys/net/ipv4/route/max_size";
const char kNatMax[] = "/proc/sys/net/ipv4/netfilter/ip_conntrack_max";
const char kFlush[] = "echo 1 > /proc/sys/net/ipv4/route/flush\n";

std::string Echo(unsigned value, const char* path)
{
    return "echo " + std::to_string(value) + " > " + path + "\n";
}

struct Slab
{
    unsigned active, num, objsize, objperslab, pagesperslab;
};

using linuxfixture::AsRead;
using linuxfixture::RouterFile;

// A slabinfo 2.1 table as 2.6 kernels print it, "ip_conntrack_expect" first, as the
// link reads it.
std::string SlabInfo(const Slab& nat, const Slab& route)
{
    auto row = [](const char* name, const Slab& s) {
        char line[200];
        std::snprintf(line, sizeof line, "%-17s %6u %6u %6u %4u %4u : tunables  120   60    0 : slabdata %6u %6u      0\n",
                      name, s.active, s.num, s.objsize, s.objperslab, s.pagesperslab, s.num / s.objperslab,
                      s.num / s.objperslab);
        return std::string(line);
    };
    return AsRead("slabinfo - version: 2.1\n"
           "# name            <active_objs> <num_objs> <objsize> <objperslab> <pagesperslab> : tunables <limit> "
           "<batchcount> <sharedfactor> : slabdata <active_slabs> <num_slabs> <sharedavail>\n" +
           row("ip_conntrack_expect", {0, 0, 136, 29, 1}) + row("ip_conntrack", nat) +
           row("fib6_nodes", {5, 113, 32, 113, 1}) + row("ip_dst_cache", route) +
           row("arp_cache", {2, 15, 256, 15, 1}));
}

std::string MemInfo(unsigned total, unsigned free, unsigned swap)
{
    char text[300];
    std::snprintf(text, sizeof text,
                  "MemTotal:       %8u kB\nMemFree:        %8u kB\nBuffers:            1024 kB\n"
                  "Cached:             2048 kB\nSwapCached:            0 kB\nSwapTotal:      %8u kB\n"
                  "SwapFree:       %8u kB\n",
                  total, free, swap, swap);
    return text;
}

class CLogList : public IAppLog
{
public:
    void AddAppLogText(const wxString& text) override { m_texts.push_back(text.ToStdString()); }
    std::vector<std::string> m_texts;
};

struct Answer
{
    std::string command;
    bool outFlag;
    bool changed;
};

class ResourceMonitor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetRouterCaps(g_routerCaps);
        g_routerCaps.con_list = true;
        m_mon.Init(&m_log);
    }
    void TearDown() override { ResetRouterCaps(g_routerCaps); }

    Answer Feed(int code, int value, const std::string& text = std::string(), bool allow = true)
    {
        CCommandResult r(code, 0);
        r.m_value = value;
        r.m_text = text;
        Answer a{"stale", true, false};
        wxString command = "stale";
        m_mon.OnResult(r, a.outFlag, command, allow);
        a.command = command.ToStdString();
        a.changed = m_mon.HasChanged();
        return a;
    }

    // Memory (with swap, so no buffer-flush line) and both maxima.
    void Prime(unsigned memTotal, unsigned memFree, unsigned natMax, unsigned routeMax)
    {
        Feed(CMD_MEM_USED, 0, MemInfo(memTotal, memFree, 65536));
        Feed(CMD_NAT_MAX, static_cast<int>(natMax));
        Feed(CMD_ROUTE_MAX, static_cast<int>(routeMax));
    }

    Answer Slabs(const Slab& nat, const Slab& route, bool allow = true)
    {
        return Feed(CMD_NAT_USED, 0, SlabInfo(nat, route), allow);
    }

    std::string State(const char* element, const char* attribute)
    {
        CXMLDoc doc;
        EXPECT_TRUE(doc.Parse(m_mon.BuildStateXml()));
        EXPECT_TRUE(doc.FindElement("state"));
        EXPECT_TRUE(doc.FindChildElement(element)) << element;
        return doc.GetChildAttribute(attribute);
    }

    int64_t m_now = 1700000000;
    CLogList m_log;
    CRouterResourceMonitor m_mon{[this] { return m_now; }};
};

// A conntrack block that never needs resizing (at its floor, all allocated) and a
// routing cache used at 80 %, whose wanted size is its size.
const Slab kQuietNat = {171, 1700, 228, 17, 1};
const unsigned kQuietNatMax = 1700;
const Slab kQuietRoute = {1200, 1500, 256, 15, 1};
const unsigned kQuietRouteMax = 1500;
} // namespace

TEST_F(ResourceMonitor, SlabTableLayouts)
{
    // Tables as the link reads them: CR LF, the echo's line end in front. Slabinfo 1.1
    // gives objects and slabs: objects per slab is their quotient (ip_dst_cache of
    // linux24: 40 / 2 = 20, where 4096 / 192 would give 21).
    struct Case
    {
        const char* name;
        std::string text;
        Slab nat, route;
    } cases[] = {
        {"2.1", SlabInfo({171, 476, 228, 17, 1}, {150, 150, 256, 15, 2}), {171, 476, 228, 17, 1}, {150, 150, 256, 15, 2}},
        {"1.1 UP",
         AsRead("slabinfo - version: 1.1\n"
                "kmem_cache            59     78    100    2    2    1\n"
                "ip_conntrack          12     30    352    3    3    1\n"
                "tcp_tw_bucket          0      0     96    0    0    1\n"
                "ip_dst_cache         40     48    160    2    2    1\n"),
         {12, 30, 352, 10, 1}, {40, 48, 160, 24, 1}},
        {"1.1 SMP",
         AsRead("slabinfo - version: 1.1 (SMP)\n"
                "kmem_cache            80     80    244    5    5    1 :  252  126\n"
                "ip_conntrack_expect    0      0    144    0    0    1 :  252  126\n"
                "ip_conntrack        1201   1210    384  121  121    1 :  124   62\n"
                "ip_dst_cache         192    192    160    8    8    1 :  252  126\n"),
         {1201, 1210, 384, 10, 1}, {192, 192, 160, 24, 1}},
        // a cache without slabs: the estimate from the object size
        {"1.1, no slabs",
         AsRead("slabinfo - version: 1.1\n"
                "kmem_cache            59     78    100    2    2    1\n"
                "ip_conntrack           0      0    352    0    0    1\n"),
         {0, 0, 352, 11, 1}, {0, 0, 0, 0, 0}},
        {"without the leading line end", SlabInfo({171, 476, 228, 17, 1}, {150, 150, 256, 15, 2}).substr(2),
         {171, 476, 228, 17, 1}, {150, 150, 256, 15, 2}},
        {"linux24", RouterFile("linux24", "/proc/slabinfo"), {37, 50, 384, 10, 1}, {21, 40, 192, 20, 1}},
        {"linux24-smp", RouterFile("linux24-smp", "/proc/slabinfo"), {212, 240, 384, 10, 1}, {96, 120, 192, 20, 1}},
        {"linux26", RouterFile("linux26", "/proc/slabinfo"), {143, 168, 288, 14, 1}, {52, 60, 256, 15, 1}},
        // newer kernels call the conntrack cache nf_conntrack; ip_conntrack goes first
        {"linux414", RouterFile("linux414", "/proc/slabinfo"), {286, 300, 272, 15, 1}, {174, 200, 160, 25, 1}},
        {"nf_conntrack and ip_conntrack",
         AsRead("slabinfo - version: 2.1\n"
                "# name            <active_objs> <num_objs> <objsize> <objperslab> <pagesperslab> : tunables <limit> "
                "<batchcount> <sharedfactor> : slabdata <active_slabs> <num_slabs> <sharedavail>\n"
                "nf_conntrack         286    300    272   15    1 : tunables    0    0    0 : slabdata     20     20      0\n"
                "ip_conntrack         143    168    288   14    1 : tunables   54   27    0 : slabdata     12     12      0\n"
                "nf_conntrack          28     30    272   15    1 : tunables    0    0    0 : slabdata      2      2      0\n"),
         {143, 168, 288, 14, 1}, {0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        m_mon.Init(&m_log);
        EXPECT_TRUE(Feed(CMD_NAT_USED, 0, c.text).changed);
        for (const auto& [block, want] : {std::make_pair(&m_mon.GetNatStats(), c.nat),
                                          std::make_pair(&m_mon.GetRouteStats(), c.route)})
        {
            EXPECT_EQ(block->m_activeObjs, want.active) << c.name;
            EXPECT_EQ(block->m_numObjs, want.num) << c.name;
            EXPECT_EQ(block->m_objSize, want.objsize) << c.name;
            EXPECT_EQ(block->m_objPerSlab, want.objperslab) << c.name;
            EXPECT_EQ(block->m_pagesPerSlab, want.pagesperslab) << c.name;
        }
    }
}

TEST_F(ResourceMonitor, MaximaAndMemoryFigures)
{
    Feed(CMD_NAT_MAX, 4096);
    EXPECT_TRUE(Feed(CMD_NAT_MAX, 2048).changed);
    EXPECT_EQ(m_mon.GetNatStats().m_currentMax, 2048u);
    EXPECT_EQ(m_mon.GetNatStats().m_largestMax, 4096u);
    Feed(CMD_ROUTE_MAX, 512);
    EXPECT_EQ(m_mon.GetRouteStats().m_largestMax, 512u);
    EXPECT_EQ(m_mon.GetNatStats().m_largestMax, 4096u);

    // 2.4 layout, with its byte table first.
    Feed(CMD_MEM_TOTAL, 0,
         "        total:    used:    free:  shared: buffers:  cached:\n"
         "Mem:  14680064 11751424  2928640        0   921600  5873664\n"
         "Swap:        0        0        0\n"
         "MemTotal:        14336 kB\nMemFree:          2860 kB\nMemShared:           0 kB\n"
         "SwapTotal:           0 kB\nSwapFree:            0 kB\n");
    EXPECT_EQ(m_mon.GetMemTotal(), 14336u);
    EXPECT_EQ(m_mon.GetMemFree(), 2860u);
    EXPECT_FALSE(m_mon.HasSwap());
    Feed(CMD_MEM_USED, 0, MemInfo(61440, 30000, 4));
    EXPECT_TRUE(m_mon.HasSwap());
}

TEST_F(ResourceMonitor, WhichResultsChangeTheState)
{
    struct Case
    {
        int code;
        bool changed;
    } cases[] = {
        {CMD_NAT_MAX, true},        {CMD_NAT_USED, true},    {CMD_MEM_TOTAL, true},   {CMD_MEM_USED, true},
        {CMD_ROUTE_MAX, true},      {CMD_ROUTE_USED, true},  {CMD_KERNEL_VERSION, true}, {CMD_CPU_USAGE, false},
        {CMD_RUN_SCRIPT, false},    {CMD_CONN_LIST, false},  {CMD_QUEUE_EMPTY, false}, {-1, false},
    };
    for (const Case& c : cases)
    {
        Feed(CMD_NAT_MAX, 1); // leaves changed set
        const Answer a = Feed(c.code, 0);
        EXPECT_EQ(a.changed, c.changed) << c.code;
        EXPECT_EQ(a.command, "") << c.code;
        EXPECT_FALSE(a.outFlag && c.code != CMD_NAT_USED) << c.code;
    }
}

TEST_F(ResourceMonitor, BufferFlushSetUpOnce)
{
    const std::string bdflush = "echo '1'>/proc/sys/vm/bdflush\n";
    struct Case
    {
        unsigned swap;
        const char* kernel; // null: no kernel result
        bool flush;
    } cases[] = {
        {0, "Linux version 2.4.20 (root@build) (gcc version 3.3.2) #1 Mon Jan 1", true},
        {0, "Linux version 2.2.14", true},
        {0, nullptr, true},
        {0, "Linux version 2.6.22 (root@build) #1 PREEMPT", false},
        {1024, "Linux version 2.4.20", false},
    };
    for (const Case& c : cases)
    {
        m_mon.Init(&m_log);
        if (c.kernel)
        {
            EXPECT_EQ(Feed(CMD_KERNEL_VERSION, 0, c.kernel).command, "");
        }
        EXPECT_EQ(Feed(CMD_MEM_TOTAL, 16384, MemInfo(16384, 4096, c.swap)).command, c.flush ? bdflush : "")
            << c.swap << c.kernel;
        EXPECT_EQ(Feed(CMD_MEM_USED, 0, MemInfo(16384, 4000, c.swap)).command, "");
        EXPECT_EQ(Feed(CMD_KERNEL_VERSION, 0, "Linux version 2.4.20").command, "");
    }
    // Without memory figures nothing is set up yet; a kernel result after them is the
    // first chance, and Reset allows it again.
    m_mon.Init(&m_log);
    EXPECT_EQ(Feed(CMD_MEM_USED, 0, MemInfo(16384, 0, 0)).command, "");
    m_mon.Init(&m_log);
    EXPECT_EQ(Feed(CMD_MEM_USED, 0, "").command, "");
    EXPECT_EQ(Feed(CMD_MEM_USED, 0, "cat: /proc/meminfo: No such file or directory").command, "");
    EXPECT_EQ(Feed(CMD_MEM_USED, 0, MemInfo(16384, 4096, 0)).command, bdflush);
    m_mon.Reset();
    EXPECT_TRUE(m_mon.IsKernel24() == false);
    EXPECT_EQ(Feed(CMD_KERNEL_VERSION, 0, "Linux version 2.4.5").command, bdflush);
    EXPECT_TRUE(m_mon.IsKernel24());
}

TEST_F(ResourceMonitor, RoutingCacheSize)
{
    struct Case
    {
        unsigned max, used; // the cache's objects are all in use
        unsigned memFree;
        std::string command;
    } cases[] = {
        {1500, 1350, 8192, Echo(1650, kRouteMax)},   // 90 %: max * 110 / 100
        {1500, 1470, 8192, Echo(1770, kRouteMax)},   // 98 %: rounded down to whole slabs
        {11500, 10350, 8192, Echo(12000, kRouteMax)}, // at most 800 slabs
        {1500, 1470, 100, Echo(1650, kRouteMax)},    // half of 100 kB holds 12 more slabs
        {6000, 600, 300, ""},                       // shrinks only with at most 256 kB free
        {6000, 600, 256, Echo(1080, kRouteMax)},
        {6000, 600, 200, Echo(975, kRouteMax)},
        {600, 60, 200, ""},                         // at its floor of 40 slabs
    };
    for (const Case& c : cases)
    {
        m_mon.Init(&m_log);
        Prime(16384, c.memFree, kQuietNatMax, c.max);
        EXPECT_EQ(Slabs(kQuietNat, {c.used, c.used, 256, 15, 1}).command, c.command)
            << c.max << " " << c.used << " " << c.memFree;
    }
}

TEST_F(ResourceMonitor, RoutingCacheShrinksAtMostEveryHalfHour)
{
    const Slab route = {600, 600, 256, 15, 1};
    Prime(16384, 200, kQuietNatMax, 6000);
    EXPECT_EQ(Slabs(kQuietNat, route).command, Echo(975, kRouteMax));
    m_now += 1799;
    EXPECT_EQ(Slabs(kQuietNat, route).command, "");
    m_now += 1;
    EXPECT_EQ(Slabs(kQuietNat, route).command, Echo(975, kRouteMax));
    // Growing is never held back.
    Feed(CMD_ROUTE_MAX, 700);
    EXPECT_EQ(Slabs(kQuietNat, route).command, Echo(735, kRouteMax));
    EXPECT_EQ(State("rt", "sizechange_cnt"), "3");
    EXPECT_EQ(m_mon.GetRouteStats().m_lastChangeAmount, -35);
}

TEST_F(ResourceMonitor, ConntrackTableSize)
{
    struct Case
    {
        unsigned max, active, num, memFree;
        std::string command;
    } cases[] = {
        {1700, 1530, 1530, 8192, Echo(1870, kNatMax)},        // 90 %: max * 110 / 100
        // At most 1000 slabs; the table then stays below the wanted size, which flushes
        // the routing cache as well.
        {16000, 14400, 14400, 8192, kFlush + Echo(17000, kNatMax)},
        {1700, 171, 1700, 8192, ""},                          // at its floor of 100 slabs
        {17000, 1700, 16000, 8192, ""},                       // shrinks only with at most 256 kB free
        {17000, 1700, 16000, 200, Echo(5100, kNatMax)},
        // Memory cannot hold the wanted table: flush the routing cache and fit the table.
        {1700, 1530, 1530, 20, kFlush + Echo(1598, kNatMax)},
        {17000, 1700, 1700, 200, kFlush + Echo(2465, kNatMax)},
    };
    for (const Case& c : cases)
    {
        m_mon.Init(&m_log);
        Prime(16384, c.memFree, c.max, kQuietRouteMax);
        const Answer a = Slabs({c.active, c.num, 228, 17, 1}, kQuietRoute);
        EXPECT_EQ(a.command, c.command) << c.max << " " << c.active << " " << c.memFree;
        EXPECT_EQ(a.outFlag, c.command.empty());
    }
}

TEST_F(ResourceMonitor, ConntrackShrinkHoldAndFlushCounts)
{
    Prime(16384, 200, 17000, kQuietRouteMax);
    const Slab nat = {1700, 16000, 228, 17, 1};
    EXPECT_EQ(Slabs(nat, kQuietRoute).command, Echo(5100, kNatMax));
    m_now += 1000;
    EXPECT_EQ(Slabs(nat, kQuietRoute).command, "");
    m_now += 800;
    EXPECT_EQ(Slabs(nat, kQuietRoute).command, Echo(5100, kNatMax));
    EXPECT_EQ(m_mon.GetNatStats().m_lastChangeAmount, 11900);

    // A flush is the routing cache's repair, and a shrink of it may follow at once.
    const Slab route = {600, 600, 256, 15, 1};
    Prime(16384, 200, kQuietNatMax, 6000);
    EXPECT_EQ(Slabs(kQuietNat, route).command, Echo(975, kRouteMax));
    EXPECT_EQ(Slabs(kQuietNat, route).command, "");
    Prime(16384, 20, 1700, kQuietRouteMax);
    EXPECT_EQ(Slabs({1530, 1530, 228, 17, 1}, kQuietRoute).command, kFlush + Echo(1598, kNatMax));
    Prime(16384, 200, kQuietNatMax, 6000);
    EXPECT_EQ(Slabs(kQuietNat, route).command, Echo(975, kRouteMax));
    EXPECT_EQ(State("rt", "repair_cnt"), "1");
    EXPECT_EQ(State("rt", "sizechange_cnt"), "2");
    EXPECT_EQ(State("nat", "sizechange_cnt"), "3");
}

TEST_F(ResourceMonitor, ChangesNotAllowed)
{
    // Nothing is resized or stamped, so a shrink is not held back afterwards.
    Prime(16384, 200, 17000, kQuietRouteMax);
    const Slab nat = {1700, 16000, 228, 17, 1};
    const Answer a = Slabs(nat, kQuietRoute, false);
    EXPECT_EQ(a.command, "");
    EXPECT_TRUE(a.outFlag);
    EXPECT_EQ(m_mon.GetNatStats().m_lastChange, 0);
    EXPECT_EQ(Slabs(nat, kQuietRoute, true).command, Echo(5100, kNatMax));
    EXPECT_EQ(State("nat", "sizechange_cnt"), "1");

    // No flush either.
    m_mon.Init(&m_log);
    Prime(16384, 20, 1700, kQuietRouteMax);
    EXPECT_EQ(Slabs({1530, 1530, 228, 17, 1}, kQuietRoute, false).command, "");
    EXPECT_EQ(State("rt", "repair_cnt"), "0");

    // The leak repair runs where a resize would have been.
    struct Case
    {
        bool allow;
        std::string command;
        bool outFlag;
    } cases[] = {
        {true, Echo(5984, kNatMax), false},
        {false, Echo(17, kNatMax) + Echo(5000, kNatMax), true},
    };
    for (const Case& c : cases)
    {
        m_mon.Init(&m_log);
        m_mon.SetLeakRepair(true);
        m_mon.SetListedConnections(3500);
        Prime(16384, 8192, 5000, kQuietRouteMax);
        const Answer b = Slabs({5000, 5100, 228, 17, 1}, kQuietRoute, c.allow);
        EXPECT_EQ(b.command, c.command) << c.allow;
        EXPECT_EQ(b.outFlag, c.outFlag) << c.allow;
    }
}

TEST_F(ResourceMonitor, LeakCheckConditions)
{
    // 8500 fits the table to 5000 objects in use without a resize.
    struct Case
    {
        bool repair, conList;
        unsigned listed, active;
        bool leak;
    } cases[] = {
        {true, true, 3500, 5000, true},  {true, true, 3500, 4500, true},  {true, true, 3500, 4499, false},
        {true, true, 3500, 4000, false}, {false, true, 3500, 5000, false}, {true, false, 3500, 5000, false},
        {true, true, 0, 5000, false},
    };
    for (const Case& c : cases)
    {
        m_mon.Init(&m_log);
        g_routerCaps.con_list = c.conList;
        m_mon.SetLeakRepair(c.repair);
        m_mon.SetListedConnections(c.listed);
        Prime(16384, 8192, 8500, kQuietRouteMax);
        const Answer a = Slabs({c.active, 5100, 228, 17, 1}, kQuietRoute);
        EXPECT_TRUE(a.outFlag);
        EXPECT_EQ(a.command.empty(), !c.leak) << c.listed << " " << c.active << " " << a.command;
        EXPECT_EQ(m_mon.GetLeakCount(), c.leak ? 1u : 0u);
    }
}

TEST_F(ResourceMonitor, LeakRepairThenReboot)
{
    m_mon.SetLeakRepair(true);
    m_mon.SetListedConnections(3500);
    Prime(16384, 8192, 8500, kQuietRouteMax);
    const Slab nat = {5000, 5100, 228, 17, 1};
    const Answer first = Slabs(nat, kQuietRoute);
    EXPECT_EQ(first.command, Echo(17, kNatMax) + Echo(5000, kNatMax));
    EXPECT_EQ(Slabs(nat, kQuietRoute).command, "reboot\n");
    EXPECT_EQ(Slabs(nat, kQuietRoute).command, "reboot\n");
    EXPECT_EQ(m_log.m_texts, (std::vector<std::string>{"NAT cache leak detected, try to repair.",
                                                       "NAT cache leak detected, reboot.",
                                                       "NAT cache leak detected, reboot."}));
    EXPECT_EQ(State("nat", "repair_cnt"), "1");
    EXPECT_EQ(State("nat", "boot_cnt"), "2");
    EXPECT_EQ(State("nat", "leaked"), "1500");

    // Reset allows one more repair and switches the repair off; counters stay.
    m_mon.Reset();
    EXPECT_EQ(Slabs(nat, kQuietRoute).command, "");
    m_mon.SetLeakRepair(true);
    m_mon.SetListedConnections(3500);
    EXPECT_EQ(Slabs(nat, kQuietRoute).command, Echo(17, kNatMax) + Echo(5000, kNatMax));
    EXPECT_EQ(State("nat", "repair_cnt"), "2");
}

TEST_F(ResourceMonitor, StateDocument)
{
    const std::string fresh = m_mon.BuildStateXml();
    EXPECT_EQ(fresh.find("<state>"), 0u) << fresh;
    for (const char* a : {"boot_cnt", "repair_cnt", "sizechange_cnt", "total_cnt", "used_cnt", "alloc_cnt", "leaked"})
        EXPECT_EQ(State("nat", a), "n/a") << a;
    EXPECT_EQ(State("rt", "leaked"), "0");
    EXPECT_EQ(State("mem", "usage"), "00 %");

    Prime(16000, 4000, 8500, kQuietRouteMax);
    Slabs({5000, 5100, 228, 17, 1}, {1200, 1500, 256, 15, 1});
    CCommandResult cpu(CMD_CPU_USAGE, 0);
    cpu.m_value = 1000;
    cpu.m_value2 = 250;
    bool flag = false;
    wxString command;
    m_mon.OnResult(cpu, flag, command, true);
    m_mon.SetListedConnections(3500);
    m_mon.CountMemReboot();
    m_mon.CountCpuReboot();
    m_mon.CountCpuReboot();

    struct Case
    {
        const char* element;
        const char* attribute;
        const char* value;
    } cases[] = {
        {"nat", "total_cnt", "8500"}, {"nat", "used_cnt", "5000"}, {"nat", "alloc_cnt", "5100"},
        {"nat", "leaked", "1500"},    {"nat", "boot_cnt", "0"},    {"rt", "total_cnt", "1500"},
        {"rt", "used_cnt", "1200"},   {"rt", "alloc_cnt", "1500"}, {"rt", "leaked", "0"},
        {"mem", "boot_cnt", "1"},     {"mem", "total_cnt", "16000"}, {"mem", "used_cnt", "12000"},
        {"mem", "free", "4000"},      {"mem", "usage", "75 %"},    {"cpu", "boot_cnt", "2"},
        {"cpu", "total_cnt", "1000"}, {"cpu", "used_cnt", "250"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(State(c.element, c.attribute), c.value) << c.element << " " << c.attribute;

    // Leaked counts only with the connection list, and not below 0.
    g_routerCaps.con_list = false;
    EXPECT_EQ(State("nat", "leaked"), "0");
    g_routerCaps.con_list = true;
    m_mon.SetListedConnections(6000);
    EXPECT_EQ(State("nat", "leaked"), "0");

    Feed(CMD_MEM_USED, 0, MemInfo(1000, 950, 1));
    EXPECT_EQ(State("mem", "usage"), "05 %");
    Feed(CMD_MEM_USED, 0, MemInfo(1000, 2000, 1)); // more free than total
    EXPECT_EQ(State("mem", "used_cnt"), "0");
    EXPECT_EQ(State("mem", "usage"), "00 %");

    // Init clears the counters too.
    m_mon.Init(&m_log);
    EXPECT_EQ(m_mon.BuildStateXml(), fresh);
}

TEST_F(ResourceMonitor, SixtyFourBitArithmetic)
{
    CSlabStats s;
    s.m_numObjs = 1000;
    s.m_activeObjs = 1500000000u;
    s.m_currentMax = s.m_largestMax = 3000000000u;
    s.m_objPerSlab = 15;
    s.m_pagesPerSlab = 1;
    s.m_objSize = 256;
    EXPECT_EQ(s.UsagePercent(), 50u);
    EXPECT_EQ(s.RoundDown(12000000007ull), 12000000000ull);

    // 8 GB free: half of it is a million pages.
    Feed(CMD_MEM_USED, 0, MemInfo(16000000, 8000000, 1));
    EXPECT_EQ(s.MemoryCeiling(50, m_mon, CSlabStats()), 15000000u + 1000u);

    struct Case
    {
        unsigned active, max;
        uint32_t percent;
    } cases[] = {{999, 1000, 100}, {1000, 1000, 100}, {5000, 1000, 100}, {1, 1000, 1}, {0, 1000, 0}};
    for (const Case& c : cases)
    {
        s.m_activeObjs = c.active;
        s.m_currentMax = c.max;
        EXPECT_EQ(s.UsagePercent(), c.percent) << c.active;
    }
}

TEST_F(ResourceMonitor, BadInputNeverBreaks)
{
    std::mt19937 rng(5);
    const std::string alphabet = "ip_conntrack ip_dst_cache name <active_objs> <num_objs> <objsize> <objperslab> "
                                 "<pagesperslab> MemTotal MemFree SwapTotal version 2.4 0123456789 : \t\r\n\n";
    const int codes[] = {CMD_NAT_USED, CMD_MEM_TOTAL, CMD_MEM_USED, CMD_KERNEL_VERSION, CMD_NAT_MAX, CMD_ROUTE_MAX};
    m_mon.SetLeakRepair(true);
    m_mon.SetListedConnections(1);
    for (int i = 0; i < 3000; ++i)
    {
        std::string text;
        const size_t n = rng() % 300;
        for (size_t k = 0; k < n; ++k)
            text += (rng() % 8 == 0) ? static_cast<char>(rng() % 256) : alphabet[rng() % alphabet.size()];
        Feed(codes[rng() % 6], static_cast<int>(rng()), text, rng() % 2 == 0);
        CXMLDoc doc;
        ASSERT_TRUE(doc.Parse(m_mon.BuildStateXml()));
    }
    // Numbers beyond 32 bits wrap instead of overflowing.
    Feed(CMD_NAT_USED, 0, SlabInfo({171, 476, 228, 17, 1}, {150, 150, 256, 15, 1}) +
                              "\r\nip_conntrack 99999999999999999999 1 2 3 4 : tunables 1 1 1 : slabdata 1 1 1");
    EXPECT_EQ(m_mon.GetNatStats().m_numObjs, 1u);
}

namespace
{
// A message catalog with one translation, read from memory.
class CMemoryLoader : public wxTranslationsLoader
{
public:
    wxMsgCatalog* LoadCatalog(const wxString& domain, const wxString&) override
    {
        return wxMsgCatalog::CreateFromData(wxScopedCharBuffer::CreateNonOwned(m_mo.data(), m_mo.size()), domain);
    }
    wxArrayString GetAvailableTranslations(const wxString&) const override
    {
        wxArrayString langs;
        langs.push_back("ru");
        return langs;
    }

    explicit CMemoryLoader(const std::string& from, const std::string& to)
    {
        const std::string header = "Content-Type: text/plain; charset=UTF-8\n";
        const std::string originals[] = {"", from};
        const std::string translations[] = {header, to};
        auto put = [this](uint32_t v) {
            for (int i = 0; i < 4; ++i)
                m_mo += static_cast<char>((v >> (8 * i)) & 0xff);
        };
        const uint32_t count = 2, tables = 28, strings = tables + count * 16;
        put(0x950412de);
        put(0);
        put(count);
        put(tables);
        put(tables + count * 8);
        put(0);
        put(strings);
        uint32_t offset = strings;
        std::string data;
        for (const std::string* set : {originals, translations})
        {
            for (uint32_t i = 0; i < count; ++i)
            {
                put(static_cast<uint32_t>(set[i].size()));
                put(offset);
                offset += static_cast<uint32_t>(set[i].size() + 1);
                data += set[i];
                data += '\0';
            }
        }
        m_mo += data;
    }

private:
    std::string m_mo;
};
} // namespace

TEST_F(ResourceMonitor, TranslatedNotAvailableIsUtf8)
{
    const std::string na = "\xD0\xBD/\xD0\xB4"; // Cyrillic n/d
    auto* translations = new wxTranslations;
    translations->SetLoader(new CMemoryLoader("n/a", na));
    translations->SetLanguage("ru");
    wxTranslations::Set(translations);
    ASSERT_TRUE(translations->AddCatalog("velmora"));
    const std::string doc = m_mon.BuildStateXml();
    wxTranslations::Set(nullptr);
    EXPECT_NE(doc.find("boot_cnt=\"" + na + "\""), std::string::npos) << doc;
    EXPECT_NE(doc.find("leaked=\"" + na + "\""), std::string::npos) << doc;
}
