#include "logictestutil.h"

#include "core/filter.h"

#include <wx/regex.h>

#include <functional>
#include <stdexcept>

namespace
{
using Codes = std::vector<int>;

// A worker that answers nothing while the ticks go by.
class Tick : public LogicTest
{
protected:
    void Ticks(int n)
    {
        for (int i = 0; i < n; ++i)
        {
            now += 10;
            logic.Notify();
        }
    }
};
} // namespace

TEST_F(Tick, WithoutHostUserOrPortNothingConnects)
{
    Ticks(3);
    EXPECT_EQ(created, 0);
    CConParams noHost = Params(), noUser = Params(), noPort = Params();
    noHost.m_host.clear();
    noUser.m_user.clear();
    noPort.m_port = 0;
    for (const CConParams& p : {noHost, noUser, noPort})
    {
        created = 0;
        logic.CreateLinkToRouter(p);
        logic.DestroyLinkToRouter(0);
        Ticks(70);
        EXPECT_EQ(created, 1) << "neither reconnect nor watchdog";
    }
}

TEST_F(Tick, ConnectsWhenNoLinkAndAutoConnectIsOn)
{
    Connect();
    EXPECT_EQ(host.Title(), "Connecting to: 192.168.1.1");
    logic.DestroyLinkToRouter(RTE_LOGIN);
    EXPECT_TRUE(Logged("Not connected: Wrong username or password"));
    EXPECT_EQ(host.Title(), "Not connected: Wrong username or password");
    EXPECT_EQ(logic.GetLastLinkText(), "login: admin\r\nrouter# ") << "read after the worker stopped";
    EXPECT_TRUE(alive.empty()) << "deleted";

    logic.SetAutoConnect(false);
    Ticks(2);
    EXPECT_EQ(created, 1);
    logic.SetAutoConnect(true);
    Ticks(1);
    EXPECT_EQ(created, 2);
    EXPECT_TRUE(Worker().started);
    EXPECT_EQ(Worker().params.m_host, wxS("192.168.1.1"));
    EXPECT_EQ(logic.GetLiveLinks(), 1);
}

TEST_F(Tick, HungWorkerIsReplacedAfterSixtyStalledTicksAtMostNineTimes)
{
    Connect();
    CFakeLinkWorker* first = last;
    Ticks(60);
    EXPECT_EQ(created, 1);
    Ticks(1);
    ASSERT_EQ(created, 2) << "replaced at the 61st stalled tick";
    EXPECT_EQ(FakeCodes(first), Codes({CMD_STOP}));
    EXPECT_FALSE(first->stopped) << "abandoned, not joined";
    EXPECT_EQ(logic.GetAbandonedCount(), 1u);

    // Once its thread ended it is released at the next tick.
    first->running = false;
    Ticks(1);
    EXPECT_EQ(logic.GetAbandonedCount(), 0u);
    EXPECT_EQ(alive.count(first), 0u);

    // A worker that answers keeps its place.
    for (int i = 0; i < 6; ++i)
    {
        Ticks(15);
        Worker().Result(CMD_ROUTER_MAC, 1);
        Pass();
    }
    EXPECT_EQ(created, 2);

    for (int i = 0; i < 20; ++i)
        Ticks(62);
    EXPECT_EQ(created, 10) << "live links never drop below the abandoned ones";
    EXPECT_EQ(logic.GetLiveLinks(), 10);
    logic.Stop();
    EXPECT_TRUE(alive.empty()) << "abandoned workers are joined and deleted at stop";
}

TEST_F(Tick, ThreadExitOfAnAbandonedWorkerDestroysTheCurrentLinkAndTheNextTickReconnects)
{
    Connect();
    Ticks(62);
    ASSERT_EQ(created, 2);
    logic.DestroyLinkToRouter(0); // the abandoned worker's exit event
    EXPECT_FALSE(logic.HasLink());
    Ticks(1);
    EXPECT_EQ(created, 3);
}

TEST_F(Tick, OnlyTheCurrentWorkerIsTheCurrentLink)
{
    EXPECT_FALSE(logic.IsCurrentLink(0));
    Connect();
    const uint64_t first = Worker().GetSerial();
    EXPECT_TRUE(logic.IsCurrentLink(first));
    Ticks(62); // abandoned and replaced
    ASSERT_EQ(created, 2);
    const uint64_t second = Worker().GetSerial();
    EXPECT_NE(first, second);
    EXPECT_FALSE(logic.IsCurrentLink(first));
    EXPECT_TRUE(logic.IsCurrentLink(second));
    Connect(); // replaced by a new connection
    EXPECT_FALSE(logic.IsCurrentLink(second));
    const uint64_t third = Worker().GetSerial();
    EXPECT_TRUE(logic.IsCurrentLink(third));
    logic.DestroyLinkToRouter(0);
    EXPECT_FALSE(logic.IsCurrentLink(third));
}

TEST_F(Tick, StopTwiceAndStopWithNothingAreHarmless)
{
    logic.Stop();
    logic.Stop();
    EXPECT_TRUE(alive.empty());
    // A link made after a stop is ended by the next one.
    Connect();
    logic.Stop();
    EXPECT_TRUE(alive.empty());
    EXPECT_FALSE(logic.HasLink());
}

TEST_F(LogicTest, StartLogsAndAddsTheDisabledRouteFlushTask)
{
    logic.Start();
    EXPECT_TRUE(Logged("Program started"));
    CPollingTask flush;
    ASSERT_TRUE(logic.FindTaskByCode(CMD_ROUTE_FLUSH, flush));
    EXPECT_FALSE(flush.m_enabled);
    EXPECT_EQ(flush.m_period, 3600);
    logic.Stop();
}

// ---- result pass ----

TEST_F(LogicTest, FirstResultEstablishesTheConnection)
{
    Connect();
    EXPECT_FALSE(logic.IsConnected());
    Worker().Result(CMD_QUEUE_EMPTY);
    Pass();
    EXPECT_TRUE(logic.IsConnected());
    EXPECT_EQ(CountLogged("Router connection established"), 1u);
    EXPECT_EQ(host.Title(), "Connected to 192.168.1.1");
    EXPECT_EQ(host.helpUpdates, 1);
    Worker().Result(CMD_QUEUE_EMPTY);
    Pass();
    EXPECT_EQ(CountLogged("Router connection established"), 1u);

    logic.DestroyLinkToRouter(0);
    EXPECT_TRUE(Logged("Router connection destroyed"));
    EXPECT_FALSE(logic.IsConnected());

    // A new connection over one that answered ends that one as destroyed.
    Connect();
    Worker().Result(CMD_QUEUE_EMPTY);
    Pass();
    Connect();
    EXPECT_EQ(alive.size(), 1u) << "the old worker is deleted";
    EXPECT_EQ(CountLogged("Router connection destroyed"), 2u);
    EXPECT_FALSE(Logged("Not connected"));
    EXPECT_EQ(host.Title(), "Connecting to: 192.168.1.1");
    EXPECT_FALSE(logic.IsConnected());
    EXPECT_EQ(logic.GetLiveLinks(), 1);
}

TEST_F(LogicTest, OnlyAnswersWithMoreThanTenCharactersOrAValueCountForTheTimeout)
{
    struct Case
    {
        std::string text;
        int value;
        bool keeps;
    };
    for (const Case& c : {Case{"0123456789", 0, false}, Case{"0123456789A", 0, true}, Case{"", 1, true}})
    {
        Connect();
        Worker().Result(CMD_QUEUE_EMPTY);
        Pass();
        now += 100;
        Worker().Result(CMD_ROUTER_MAC, c.value, c.text);
        Pass();
        now += 81;
        Worker().Result(CMD_QUEUE_EMPTY);
        Pass();
        EXPECT_EQ(logic.HasLink(), c.keeps) << c.text << " " << c.value;
        EXPECT_EQ(Logged("Router not answear to requests, try to reconnect"), !c.keeps);
        if (!c.keeps)
        {
            EXPECT_TRUE(Logged("Router connection destroyed"));
        }
        logic.DestroyLinkToRouter(0);
        logic.GetAppLog().GetEntries().clear();
    }
}

TEST_F(LogicTest, ResultsAfterQueueEmptyReachTheMonitorButNoObserverAndTheSchedulerRunsOnce)
{
    CRecordingBind& nat = NewBind();
    logic.AddTask(CPollingTask(CMD_NAT_MAX, CMD_NAT_USED, &nat, 0, PROP_NAT, &settings));
    g_routerCaps.nat_usage = true;
    Connect();
    Worker().Result(CMD_NAT_MAX, 1000);
    Worker().Result(CMD_NAT_USED, 100);
    Worker().Result(CMD_QUEUE_EMPTY);
    Worker().Result(CMD_NAT_USED, 200);
    Pass();
    EXPECT_EQ(nat.maxima, std::vector<unsigned>({1000}));
    EXPECT_EQ(nat.values, std::vector<unsigned>({100}));
    EXPECT_EQ(nat.results.size(), 2u);
    // One scheduler run: the level code (maximum known, never answered since), the WAN address.
    EXPECT_EQ(FakeCodes(last), Codes({CMD_WAN_IP}));
}

TEST_F(LogicTest, ConsumedResultsFeedTheLogicNotTheTasks)
{
    CRecordingBind& wireless = NewBind();
    logic.Start();
    logic.AddTask(CPollingTask(CMD_WIRELESS_STATUS, CMD_WIRELESS_STATUS, &wireless));
    Connect();
    Worker().Result(CMD_KERNEL_VERSION, 0, "2.4.20");
    Worker().Result(CMD_WAN_IP, 0, "198.51.100.23");
    Worker().Result(CMD_WAN_IP, 0, "198.51.100.23");
    Worker().Result(CMD_WIRELESS_UI, 0, "");
    Worker().Result(CMD_CAPABILITIES, 0,
                    "<shell name=\"Linux\" con_list=\"enable\" nat_usage=\"enable\"/>");
    Worker().Result(CMD_ADSL_UI, 0, "<adslui/>");
    CCommandResult timeouts(CMD_NF_TIMEOUTS, 0);
    timeouts.m_natParams.m_tcpEstablished = 1200;
    Worker().PushResult(timeouts);
    Pass();
    EXPECT_EQ(logic.GetADSLUIDescription(), "<adslui/>");
    EXPECT_EQ(logic.GetNatParams().m_tcpEstablished, 1200u);
    CPollingTask t;
    ASSERT_TRUE(logic.FindTaskByCode(CMD_ROUTE_FLUSH, t));
    EXPECT_TRUE(t.m_enabled);
    EXPECT_EQ(logic.GetKernelVersion(), "2.4.20");
    EXPECT_EQ(CountLogged("Router WAN (external) IP: 198.51.100.23"), 1u);
    EXPECT_EQ(host.wirelessRemoved, 1);
    ASSERT_TRUE(logic.FindTaskByCode(CMD_WIRELESS_STATUS, t));
    EXPECT_FALSE(t.m_enabled);
    EXPECT_TRUE(wireless.results.empty());
    EXPECT_EQ(host.capabilityTabs, 3);
    EXPECT_TRUE(g_routerCaps.con_list);
    EXPECT_EQ(g_routerCaps.router_name, "Linux");
    logic.Stop();
}

TEST_F(LogicTest, PlainTaskGetsMaximumValueAndTextAndOneShotTasksDisableThemselves)
{
    CRecordingBind& ip = NewBind();
    CPollingTask task(CMD_IFCONFIG, CMD_IFCONFIG, &ip);
    task.m_oneShot = true;
    logic.AddTask(task);
    Connect();
    Worker().Result(CMD_WAN_IP, 0, "203.0.113.9");
    Worker().Result(CMD_IFCONFIG, 3, "br0 192.168.1.1", 4);
    Pass();
    ASSERT_EQ(ip.texts.size(), 1u);
    EXPECT_EQ(ip.texts[0], "Router IP settings:\n\nRouter WAN (external) IP: 203.0.113.9\n\nbr0 192.168.1.1\n"
                           "Local IP settings:\n\neth0 up\ninet 192.168.1.10\n\nLocal routing table:\n\n"
                           "default via 192.168.1.1\n");
    EXPECT_EQ(ip.maxima, std::vector<unsigned>({3}));
    EXPECT_EQ(ip.values, std::vector<unsigned>({4}));
    CPollingTask t;
    ASSERT_TRUE(logic.FindTaskByCode(CMD_IFCONFIG, t));
    EXPECT_FALSE(t.m_enabled);
    logic.RefreshNow();
    ASSERT_TRUE(logic.FindTaskByCode(CMD_IFCONFIG, t));
    EXPECT_TRUE(t.m_enabled);
}

namespace
{
// Registers fifty tasks (the table moves) from the slot it is told.
struct CRegisteringBind : CRecordingBind
{
    enum Slot { RESULT, MAXIMUM, TEXT, VALUE, WARNING, RESET };
    CGUILogic* logic = nullptr;
    Slot slot = RESULT;
    bool armed = false;
    std::vector<std::unique_ptr<CRecordingBind>> added;
    void Register(Slot s)
    {
        if (!armed || s != slot)
            return;
        for (int i = 0; i < 50; ++i)
        {
            added.push_back(std::make_unique<CRecordingBind>());
            logic->AddTask(CPollingTask(CMD_ARP_TABLE, CMD_ARP_TABLE, added.back().get()));
        }
    }
    void OnResult(const CCommandResult& r) override { CRecordingBind::OnResult(r), Register(RESULT); }
    void OnMaximum(unsigned v) override { CRecordingBind::OnMaximum(v), Register(MAXIMUM); }
    void OnText(const wxString& t) override { CRecordingBind::OnText(t), Register(TEXT); }
    void OnValue(unsigned v) override { CRecordingBind::OnValue(v), Register(VALUE); }
    void OnWarningLevel(uint8_t p) override { CRecordingBind::OnWarningLevel(p), Register(WARNING); }
    void OnReset() override { CRecordingBind::OnReset(), Register(RESET); }
};
} // namespace

TEST_F(LogicTest, AnObserverMayRegisterTasksFromAnyOfItsSlots)
{
    for (CRegisteringBind::Slot slot : {CRegisteringBind::RESULT, CRegisteringBind::MAXIMUM, CRegisteringBind::TEXT,
                                        CRegisteringBind::VALUE})
    {
        CRegisteringBind observer;
        observer.logic = &logic;
        observer.slot = slot;
        observer.armed = true;
        CPollingTask task(CMD_ARP_TABLE, CMD_ARP_TABLE, &observer);
        task.m_oneShot = true;
        CGUILogic fresh(host, [this](wxEvtHandler*) -> ILinkWorker* { return MakeWorker(); }, &pc,
                        [this] { return now; });
        observer.logic = &fresh;
        fresh.AddTask(task);
        fresh.CreateLinkToRouter(Params());
        Worker().Result(CMD_ARP_TABLE, 7, "<arp/>", 3);
        fresh.ProcessResults();
        EXPECT_EQ(observer.texts, std::vector<std::string>({"<arp/>"})) << slot;
        EXPECT_EQ(observer.values, std::vector<unsigned>({3})) << slot;
        EXPECT_EQ(fresh.GetTasks().size(), 51u) << slot;
        EXPECT_EQ(fresh.GetTasks()[0].m_maximum, 7u) << slot;
        EXPECT_EQ(fresh.GetTasks()[0].m_value, 3u) << slot;
        EXPECT_EQ(fresh.GetTasks()[0].m_lastRun, now) << slot;
        EXPECT_FALSE(fresh.GetTasks()[0].m_enabled) << slot << ": one-shot";
        fresh.Stop(); // before the observers go
    }
}

TEST_F(LogicTest, AnObserverMayRegisterTasksWhenItsThresholdsAreReloaded)
{
    CRegisteringBind observer;
    observer.logic = &logic;
    observer.slot = CRegisteringBind::WARNING;
    g_routerCaps.nat_usage = true;
    logic.AddTask(CPollingTask(CMD_NAT_MAX, CMD_NAT_USED, &observer, 0, PROP_NAT, &settings));
    Connect();
    CProperty p;
    settings.GetProperty(PROP_NAT, p);
    p.m_warnLevel = 50;
    settings.SetProperty(PROP_NAT, p);
    observer.armed = true;
    logic.RunScheduler(false);
    EXPECT_EQ(observer.warning, 50);
    EXPECT_EQ(logic.GetTasks()[0].m_property.m_warnLevel, 50);
    Codes codes = FakeCodes(last);
    ASSERT_GE(codes.size(), 2u);
    EXPECT_EQ(Codes(codes.begin(), codes.begin() + 2), Codes({CMD_NAT_MAX, CMD_NAT_USED})) << "still queued";
    EXPECT_EQ(std::count(codes.begin(), codes.end(), CMD_ARP_TABLE), 50) << "and the new tasks after it";
    logic.Stop();
}

TEST_F(LogicTest, TheResourceMonitorFeedsTheRoutingTaskAndTheStatePage)
{
    CRecordingBind& route = NewBind();
    CRecordingBind& state = NewBind();
    logic.AddTask(CPollingTask(CMD_ROUTE_MAX, CMD_ROUTE_USED, &route, 0, PROP_ROUTING, &settings));
    logic.AddTask(CPollingTask(CMD_RESOURCE_STATE, CMD_RESOURCE_STATE, &state));
    const std::string slab = "slabinfo - version: 1.1\n"
                             "ip_conntrack 120 256 352 32 32 1\n"
                             "ip_dst_cache 33 60 160 3 3 1\n";
    Connect();
    Worker().Result(CMD_NAT_USED, 120, slab);
    Pass();
    EXPECT_TRUE(route.values.empty()) << "without NAT, memory and routing usage the monitor is not fed";
    EXPECT_TRUE(state.texts.empty());

    g_routerCaps.nat_usage = g_routerCaps.mem_usage = g_routerCaps.rt_usage = true;
    Worker().Result(CMD_NAT_USED, 120, slab);
    Pass();
    EXPECT_EQ(route.values, std::vector<unsigned>({33})) << "the active routing-cache objects";
    ASSERT_EQ(state.texts.size(), 1u);
    EXPECT_NE(state.texts[0].find("<state"), std::string::npos) << state.texts[0];
}

// ---- scheduler ----

TEST_F(LogicTest, SchedulerQueuesDueTasks)
{
    CRecordingBind& conn = NewBind();
    CRecordingBind& nat = NewBind();
    CRecordingBind& bw = NewBind();
    g_routerCaps.con_list = g_routerCaps.nat_usage = true;
    logic.AddTask(CPollingTask(CMD_CONN_LIST, CMD_CONN_LIST, &conn, 30));
    logic.AddTask(CPollingTask(CMD_NAT_MAX, CMD_NAT_USED, &nat, 0, PROP_NAT, &settings));
    logic.AddTask(CPollingTask(CMD_IF_STATS, CMD_IF_STATS, &bw)); // bandwidth not supported
    Connect();

    logic.RunScheduler(false);
    EXPECT_EQ(FakeCodes(last), Codes({CMD_CONN_LIST, CMD_NAT_MAX, CMD_NAT_USED, CMD_WAN_IP}))
        << "a level task without maximum asks for both, unanswered tasks are due";

    Worker().Result(CMD_CONN_LIST, 0, "<conlist/>");
    Worker().Result(CMD_NAT_MAX, 4096);
    Worker().Result(CMD_NAT_USED, 10);
    Worker().Result(CMD_WAN_IP, 0, "198.51.100.1");
    Pass();
    const int64_t answered = now;

    struct Case
    {
        int64_t after;
        Codes queued;
    };
    // Connection list: 30 s period + 10 x 10 s; NAT: every 10 s; WAN address hourly.
    for (const Case& c : {Case{9, {}}, Case{10, {CMD_NAT_USED}}, Case{129, {CMD_NAT_USED}},
                          Case{130, {CMD_CONN_LIST, CMD_NAT_USED}}, Case{3601, {CMD_CONN_LIST, CMD_NAT_USED, CMD_WAN_IP}}})
    {
        now = answered + c.after;
        logic.RunScheduler(false);
        EXPECT_EQ(FakeCodes(last), c.queued) << c.after;
    }
    logic.SetConnectionListPeriod(0);
    now = answered + 100;
    logic.RunScheduler(false);
    EXPECT_EQ(FakeCodes(last), Codes({CMD_CONN_LIST, CMD_NAT_USED}));
    now = answered + 1;
    logic.RunScheduler(true);
    EXPECT_EQ(FakeCodes(last), Codes({CMD_CONN_LIST, CMD_NAT_USED}));
}

TEST_F(LogicTest, RouteFlushGoesOutHourlyThoughItNeverAnswers)
{
    logic.Start();
    Connect();
    Worker().Result(CMD_WAN_IP, 0, "198.51.100.1");
    Worker().Result(CMD_KERNEL_VERSION, 0, "2.6.36");
    Pass();
    Worker().Take();
    int flushes = 0;
    for (int i = 0; i < 720; ++i) // two hours of scheduler runs, one every 10 s
    {
        now += 10;
        logic.RunScheduler(false);
        for (int code : FakeCodes(last))
            flushes += code == CMD_ROUTE_FLUSH;
    }
    EXPECT_EQ(flushes, 2);
    logic.Stop();
}

TEST_F(LogicTest, GetNatTableMaxAndRequests)
{
    EXPECT_EQ(logic.GetNatTableMax(), 1u);
    CRecordingBind& nat = NewBind();
    CRecordingBind& mem = NewBind();
    logic.AddTask(CPollingTask(CMD_NAT_MAX, CMD_NAT_USED, &nat, 0, PROP_NAT, &settings));
    logic.AddTask(CPollingTask(CMD_MEM_TOTAL, CMD_MEM_USED, &mem, 0, PROP_MEMORY, &settings));
    EXPECT_EQ(logic.GetNatTableMax(), 0u);
    logic.RequestAllTaskData();
    logic.RefreshProperty(PROP_MEMORY);
    EXPECT_EQ(host.connectRequests, 1) << "without a link it asks to connect";
    Connect();
    logic.RequestLevelMaxima();
    EXPECT_EQ(FakeCodes(last), Codes({CMD_NAT_MAX, CMD_MEM_TOTAL}));
    logic.RequestAllTaskData();
    EXPECT_EQ(FakeCodes(last), Codes({CMD_NAT_MAX, CMD_NAT_USED, CMD_MEM_TOTAL, CMD_MEM_USED}));
    logic.RefreshProperty(PROP_MEMORY);
    EXPECT_EQ(FakeCodes(last), Codes({CMD_MEM_USED}));
    EXPECT_EQ(nat.warning, 66) << "thresholds loaded from the store at registration";
    EXPECT_EQ(nat.alarm, 90);
}

TEST_F(LogicTest, PeriodicStatusReportAtItsInterval)
{
    settings.SetInt("applog_int", 60);
    Connect();
    logic.RunScheduler(false);
    EXPECT_EQ(host.statusReports, 0) << "not connected yet";
    Worker().Result(CMD_QUEUE_EMPTY);
    Pass();
    now += 60;
    logic.RunScheduler(false);
    EXPECT_EQ(host.statusReports, 0);
    now += 1;
    logic.RunScheduler(false);
    EXPECT_EQ(host.statusReports, 1);
}

TEST_F(LogicTest, ResetDisplaysOnDestroy)
{
    CRecordingBind& nat = NewBind();
    logic.AddTask(CPollingTask(CMD_NAT_MAX, CMD_NAT_USED, &nat, 0, PROP_NAT, &settings));
    Connect();
    logic.DestroyLinkToRouter(0);
    EXPECT_EQ(nat.resets, 1);
    EXPECT_EQ(nat.values, std::vector<unsigned>({0}));
    EXPECT_EQ(nat.texts, std::vector<std::string>({""}));
}

namespace
{
// A page that throws while it is handed a result or reset, as fail says.
class CFailingBind : public CRecordingBind
{
public:
    void OnResult(const CCommandResult& r) override
    {
        CRecordingBind::OnResult(r);
        if (fail)
            fail();
    }
    void OnReset() override
    {
        CRecordingBind::OnReset();
        if (fail && failReset)
            fail();
    }
    std::function<void()> fail;
    bool failReset = false;
};

class FailingPage : public LogicTest
{
protected:
    // The logic is stopped (and resets its pages) while the page is still there.
    ~FailingPage() override
    {
        failing.fail = nullptr;
        logic.Stop();
    }
    CFailingBind failing;
};
} // namespace

// A page that throws in the result pass: the failure is logged (once an hour), the other
// results of the pass still go out and the next pass runs.
TEST_F(FailingPage, IsLoggedAndThePassGoesOn)
{
    const struct
    {
        const char* name;
        std::function<void()> fail;
        std::string logged;
    } cases[] = {
        {"std::exception", [] { throw std::runtime_error("page failed"); },
         "Router result handling failed: page failed"},
        {"CRTException", [] { throw CRTException(RTE_CONFIG, wxS("bad value")); },
         "Router result handling failed: bad value"},
    };
    CRecordingBind& healthy = NewBind();
    logic.AddTask(CPollingTask(CMD_CONN_LIST, CMD_CONN_LIST, &failing));
    logic.AddTask(CPollingTask(CMD_IF_STATS, CMD_IF_STATS, &healthy));
    Connect();
    size_t delivered = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        failing.fail = c.fail;
        for (int pass = 0; pass < 2; ++pass)
        {
            Worker().Result(CMD_CONN_LIST, 0, "connections");
            Worker().Result(CMD_IF_STATS, 0, "statistics");
            EXPECT_NO_THROW(Pass());
            EXPECT_EQ(healthy.results.size(), ++delivered);
            EXPECT_EQ(CountLogged(c.logged), 1u);
        }
    }
    EXPECT_EQ(failing.results.size(), 4u);
}

// The thread-exit event destroys the link even when a page throws while it is reset.
TEST_F(FailingPage, ResetStillDestroysTheLink)
{
    failing.fail = [] { throw std::runtime_error("reset failed"); };
    failing.failReset = true;
    logic.AddTask(CPollingTask(CMD_CONN_LIST, CMD_CONN_LIST, &failing));
    Connected();
    EXPECT_NO_THROW(logic.DestroyLinkToRouter(RTE_SOCKET));
    EXPECT_FALSE(logic.HasLink());
    EXPECT_TRUE(alive.empty());
    EXPECT_EQ(CountLogged("Router connection destroyed"), 1u);
    EXPECT_EQ(CountLoggedStarting("Display reset failed: reset failed"), 1u);
}

// ---- levels and reactions ----

namespace
{
class Levels : public LogicTest
{
protected:
    void SetUp() override
    {
        g_routerCaps.nat_usage = g_routerCaps.cpu_usage = true;
        CProperty p;
        p.m_warnLevel = 66;
        p.m_alarmLevel = 90;
        p.m_warnReaction = REACT_FLUSH;
        p.m_alarmReaction = REACT_REBOOT;
        settings.SetProperty(PROP_NAT, p);
        logic.AddTask(CPollingTask(CMD_NAT_MAX, CMD_NAT_USED, &nat, 0, PROP_NAT, &settings));
        Connect();
        Worker().Result(CMD_NAT_MAX, 100);
        Pass();
        Worker().Take();
    }
    void SetReactions(int warn, int alarm, const wxString& warnScript = wxString())
    {
        CProperty p;
        settings.GetProperty(PROP_NAT, p);
        p.m_warnReaction = warn;
        p.m_alarmReaction = alarm;
        p.m_warnScript = warnScript;
        settings.SetProperty(PROP_NAT, p);
        logic.RunScheduler(false); // the changed thresholds are reloaded
        Worker().Take();
    }
    // Samples the level; returns the scripts it sent.
    std::vector<std::string> Sample(int percent, int times = 1)
    {
        std::vector<std::string> scripts;
        for (int i = 0; i < times; ++i)
        {
            Worker().Result(CMD_NAT_USED, percent);
            Pass();
            for (const CCommand& c : Worker().Take())
                if (c.m_code == CMD_RUN_SCRIPT)
                    scripts.push_back(c.m_text.ToStdString());
        }
        return scripts;
    }
    CRecordingBind& nat = NewBind();
};

const std::string kFlush = "echo 1 > /proc/sys/net/ipv4/route/flush";
} // namespace

TEST_F(Levels, TenSamplesInTheWarningZoneFlushThenTenInTheAlarmZoneReboot)
{
    EXPECT_TRUE(Sample(50, 5).empty());
    EXPECT_TRUE(Sample(70).empty()) << "entering the zone resets the count";
    EXPECT_TRUE(Sample(70, 9).empty());
    EXPECT_EQ(Sample(70), std::vector<std::string>({kFlush}));
    EXPECT_TRUE(Sample(70, 9).empty());
    EXPECT_EQ(Sample(70), std::vector<std::string>({kFlush}));
    EXPECT_TRUE(Sample(95, 10).empty());
    EXPECT_EQ(Sample(95), std::vector<std::string>({"reboot"})) << "the warning reaction has fired";
    EXPECT_EQ(CountLogged("Do Flush"), 2u);
    EXPECT_EQ(CountLogged("Do Reboot"), 1u);
    EXPECT_EQ(logic.GetResourceMonitor().GetNatStats().m_repairCount, 2u);
    EXPECT_EQ(logic.GetResourceMonitor().GetNatStats().m_rebootCount, 1u);
    EXPECT_GE(nat.resets, 1) << "a reboot resets the displays";
}

TEST_F(Levels, AJumpIntoTheAlarmZoneFlushesFirst)
{
    Sample(50, 3);
    EXPECT_TRUE(Sample(95, 10).empty());
    EXPECT_EQ(Sample(95), std::vector<std::string>({kFlush}));
    EXPECT_TRUE(Sample(95, 9).empty());
    EXPECT_EQ(Sample(95), std::vector<std::string>({"reboot"}));
}

TEST_F(Levels, WithoutWarningReactionTheAlarmRepeatsEveryTenSamples)
{
    SetReactions(REACT_NONE, REACT_REBOOT);
    Sample(50);
    EXPECT_TRUE(Sample(70, 30).empty());
    EXPECT_TRUE(Sample(95, 10).empty());
    EXPECT_EQ(Sample(95), std::vector<std::string>({"reboot"}));
    // The reboot reset the displays: the next sample is compared with 0 and starts the count.
    EXPECT_TRUE(Sample(95, 10).empty());
    EXPECT_EQ(Sample(95), std::vector<std::string>({"reboot"}));
    EXPECT_EQ(CountLogged("Do Reboot"), 2u);
}

TEST_F(Levels, EqualPercentagesStayInTheirZoneAcrossAThresholdChange)
{
    Sample(50);
    Sample(70, 5);
    ASSERT_EQ(logic.GetTasks()[0].m_zoneCount, 4u);
    CProperty p;
    settings.GetProperty(PROP_NAT, p);
    p.m_warnLevel = 80;
    settings.SetProperty(PROP_NAT, p);
    logic.RunScheduler(false);
    Worker().Take();
    Sample(70);
    EXPECT_EQ(logic.GetTasks()[0].m_zoneCount, 5u) << "70 % then 70 %: the same zone";
    Sample(71);
    EXPECT_EQ(logic.GetTasks()[0].m_zoneCount, 6u) << "both below the new warning level";
    Sample(85);
    EXPECT_EQ(logic.GetTasks()[0].m_zoneCount, 0u);
}

TEST_F(Levels, ScriptReactionSendsTheScriptUrgentlyAndAsksForAllData)
{
    SetReactions(REACT_SCRIPT, REACT_NONE, wxS("echo warn"));
    Sample(70);
    Worker().Result(CMD_NAT_USED, 70);
    Worker().Result(CMD_NAT_USED, 70);
    for (int i = 0; i < 8; ++i)
        Worker().Result(CMD_NAT_USED, 70);
    Pass();
    const std::vector<CCommand> sent = Worker().Take();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.front().m_code, CMD_RUN_SCRIPT) << "urgent: at the head";
    EXPECT_EQ(sent.front().m_text, wxS("echo warn"));
    const Codes codes = CFakeLinkWorker::Codes(sent);
    EXPECT_NE(std::find(codes.begin(), codes.end(), CMD_NAT_USED), codes.end()) << "all task data asked for";
}

TEST_F(LogicTest, AnObserverMayRegisterTasksWhenARebootResetsTheDisplays)
{
    CRegisteringBind observer;
    observer.logic = &logic;
    observer.slot = CRegisteringBind::RESET;
    g_routerCaps.nat_usage = true;
    CProperty p;
    p.m_warnLevel = 66;
    p.m_alarmLevel = 90;
    p.m_warnReaction = REACT_NONE;
    p.m_alarmReaction = REACT_REBOOT;
    settings.SetProperty(PROP_NAT, p);
    logic.AddTask(CPollingTask(CMD_NAT_MAX, CMD_NAT_USED, &observer, 0, PROP_NAT, &settings));
    Connect();
    Worker().Result(CMD_NAT_MAX, 100);
    for (int i = 0; i < 10; ++i) // the count reaches 9
        Worker().Result(CMD_NAT_USED, 95);
    Pass();
    observer.armed = true;
    Worker().Result(CMD_NAT_USED, 95);
    Pass();
    EXPECT_EQ(CountLogged("Do Reboot"), 1u);
    EXPECT_EQ(logic.GetTasks().size(), 51u);
    EXPECT_EQ(logic.GetTasks()[0].m_zoneCount, 0u) << "the reaction restarts the count";
    EXPECT_FALSE(logic.GetTasks()[0].m_warningFired);
    observer.armed = false;
    logic.Stop();
}

TEST_F(Levels, PercentagesOfHugeValuesDoNotWrap)
{
    EXPECT_EQ(CPollingTask::Percent(50000000, 100000000), 50);
    EXPECT_EQ(CPollingTask::Percent(4000000000u, 100), 255) << "clamped";
    EXPECT_EQ(CPollingTask::Percent(1, 0), 0);
}

TEST_F(LogicTest, StatusBarAndTrayShowTheLevels)
{
    CRecordingBind& natObs = NewBind();
    CRecordingBind& cpuObs = NewBind();
    g_routerCaps.nat_usage = g_routerCaps.cpu_usage = true;
    logic.AddTask(CPollingTask(CMD_NAT_MAX, CMD_NAT_USED, &natObs, 0, PROP_NAT, &settings));
    logic.AddTask(CPollingTask(CMD_CPU_USAGE, CMD_CPU_USAGE, &cpuObs, 0, PROP_CPU, &settings));
    Connect();
    Pass();
    EXPECT_EQ(host.fieldWidths, std::vector<int>({230, 100}));
    EXPECT_EQ(host.fields, std::vector<std::string>({"NAT: n/a", "CPU: n/a"}));
    Worker().Result(CMD_NAT_MAX, 1024);
    Worker().Result(CMD_NAT_USED, 512);
    Worker().Result(CMD_CPU_USAGE, 100, "", 7);
    Pass();
    EXPECT_EQ(host.fields, std::vector<std::string>({"NAT: 512/1024 [50%]", "CPU: 7%"}));
    ASSERT_FALSE(host.tooltips.empty());
    EXPECT_EQ(host.tooltips.back(), "NAT: 50%\nCPU: 07%");
    EXPECT_TRUE(cpuObs.maxima == std::vector<unsigned>({100}));
}

TEST_F(LogicTest, RebootLogsTheReasonAndSendsReboot)
{
    logic.Reboot(wxS("Router rebooted by User."));
    EXPECT_TRUE(Logged("Router rebooted by User.")) << "logged without a link too";
    Connect();
    logic.Reboot(wxS("Router rebooted by User."));
    const std::vector<CCommand> sent = Worker().Take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].m_code, CMD_RUN_SCRIPT);
    EXPECT_EQ(sent[0].m_text, wxS("reboot"));
    EXPECT_EQ(logic.GetAppLog().GetEntries().back().m_reaction, REACT_REBOOT);
}

TEST_F(LogicTest, ExecWithProgressWindowClosedByItsResult)
{
    Connect();
    logic.SendExecXml(wxS("<exec/>"), true);
    EXPECT_EQ(host.progress, "Operation in progress, sending commands to the router");
    const std::vector<CCommand> sent = Worker().Take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].m_code, CMD_ADSL_EXEC);
    EXPECT_EQ(sent[0].m_param, 2);
    Worker().Result(CMD_ADSL_EXEC);
    Pass();
    EXPECT_TRUE(host.progress.empty());
}

// ---- built-in filters ----

TEST_F(LogicTest, FromMyPCMatchesOnlyThisPCsAddressesWhole)
{
    pc.ips = {"192.168.1.1", "10.0.0.2"};
    std::vector<CFilter> filters;
    logic.AddBuiltInFilters(1, filters);
    ASSERT_EQ(filters.size(), 1u);
    EXPECT_TRUE(filters[0].m_builtIn);
    EXPECT_EQ(filters[0].m_name, wxS("From My PC"));
    ASSERT_EQ(filters[0].m_rules.size(), 1u);
    EXPECT_EQ(filters[0].m_rules[0].m_column, 4);
    EXPECT_EQ(filters[0].m_rules[0].m_rule, 7);
    wxRegEx re(filters[0].m_rules[0].m_value, wxRE_EXTENDED);
    ASSERT_TRUE(re.IsValid());
    for (const char* yes : {"192.168.1.1", "10.0.0.2"})
        EXPECT_TRUE(re.Matches(yes)) << yes;
    for (const char* no : {"192.168.1.10", "192.168.121", "110.0.0.2", "10.0.0.20"})
        EXPECT_FALSE(re.Matches(no)) << no;

    pc.ips.clear();
    filters.clear();
    logic.AddBuiltInFilters(1, filters);
    EXPECT_TRUE(filters.empty());

    Connect();
    logic.AddBuiltInFilters(2, filters);
    ASSERT_EQ(filters.size(), 1u);
    EXPECT_EQ(filters[0].m_name, wxS("From Router"));
    EXPECT_EQ(filters[0].m_rules[0].m_column, 3);
    EXPECT_EQ(filters[0].m_rules[0].m_rule, 3);
    EXPECT_EQ(filters[0].m_rules[0].m_value, wxS("192.168.1.1"));
    filters.clear();
    logic.AddBuiltInFilters(3, filters);
    EXPECT_TRUE(filters.empty());
}
