// The monitoring logic with the real link worker, against the scripted router behind
// busybox telnetd.
#include "logictestutil.h"

#include "peers/telnetdpeer.h"
#include "peers/testutil.h"
#include "session/linkevents.h"
#include "session/workertestutil.h"

#include <wx/app.h>

namespace
{
// The main window's part: results and thread ends handed to the logic.
class CLogicEvents : public wxEvtHandler
{
public:
    explicit CLogicEvents(CGUILogic*& logic) : m_logic(logic)
    {
        Bind(wxEVT_LINK_RESULT, [this](wxThreadEvent&) {
            if (m_logic)
                m_logic->ProcessResults();
        });
        Bind(wxEVT_LINK_THREAD_EXIT, [this](wxThreadEvent& e) {
            ++exits;
            if (m_logic)
                m_logic->DestroyLinkToRouter(e.GetInt());
        });
    }
    int exits = 0;

private:
    CGUILogic*& m_logic;
};

class RealWorker : public testing::Test
{
protected:
    RealWorker()
        : config(folder.user, folder.machine), settings(&config, nullptr), host(settings, config), events(logicPtr)
    {
        ResetRouterCaps(g_routerCaps);
        host.target = &events;
        CRouterShellOptions o;
        o.fixture = "linux26";
        o.login = CRouterShellOptions::Login::LoginPassword;
        o.password = "linux-pw";
        telnetd = std::make_unique<CTelnetdPeer>(o);
        shell = o;
    }
    ~RealWorker() override
    {
        if (logic)
            logic->Stop();
        logicPtr = nullptr;
        logic.reset();
        // Events still queued for the sink go nowhere.
        wxTheApp->ProcessPendingEvents();
        ResetRouterCaps(g_routerCaps);
    }

    CConParams Params() const
    {
        CConParams p;
        p.m_host = wxS("127.0.0.1");
        p.m_port = static_cast<uint16_t>(telnetd->Port());
        p.m_loginPrompt = wxS("login");
        p.m_user = wxString::FromUTF8(shell.user);
        p.m_password = wxString::FromUTF8(shell.password);
        return p;
    }
    // Lets the worker's events through for a while, or until pred holds.
    bool Pump(int ms, const std::function<bool()>& pred = std::function<bool()>())
    {
        for (long long end = testutil::NowMs() + ms; testutil::NowMs() < end;)
        {
            wxTheApp->ProcessPendingEvents();
            if (pred && pred())
                return true;
            testutil::SleepMs(10);
        }
        return pred ? pred() : true;
    }
    void Tick()
    {
        now += 10;
        logic->Notify();
    }
    // A tick a second (ten seconds of injected time) until pred holds.
    bool TickUntil(int seconds, const std::function<bool()>& pred)
    {
        for (int i = 0; i < seconds; ++i)
        {
            Tick();
            if (Pump(1000, pred))
                return true;
        }
        return false;
    }
    size_t CountLogged(const std::string& text) const
    {
        size_t n = 0;
        for (const CAppLogEntry& e : logic->GetAppLog().GetEntries())
            n += e.GetEventText().ToStdString() == text;
        return n;
    }
    bool LoggedStartingWith(const std::string& text) const
    {
        for (const CAppLogEntry& e : logic->GetAppLog().GetEntries())
            if (e.GetEventText().ToStdString().rfind(text, 0) == 0)
                return true;
        return false;
    }

    ConfigFolder folder;
    CConfigData config;
    CPropertyStorage settings;
    CFakeHost host;
    CFakeLocalPC pc;
    CGUILogic* logicPtr = nullptr;
    CLogicEvents events;
    CRouterShellOptions shell;
    std::unique_ptr<CTelnetdPeer> telnetd;
    int64_t now = 1800000000;
    CRecordingBind nat, cpu, conn;
    std::unique_ptr<CGUILogic> logic;
};
} // namespace

TEST_F(RealWorker, PollsLosesTheRouterAndReconnectsWhenItIsBack)
{
    if (!telnetd->Start())
        GTEST_SKIP() << telnetd->Reason();
    const int port = telnetd->Port();
    logic = std::make_unique<CGUILogic>(host, CGUILogic::LinkFactory(), &pc, [this] { return now; });
    logicPtr = logic.get();
    logic->AddTask(CPollingTask(CMD_NAT_MAX, CMD_NAT_USED, &nat, 0, PROP_NAT, &settings));
    logic->AddTask(CPollingTask(CMD_CPU_USAGE, CMD_CPU_USAGE, &cpu, 0, PROP_CPU, &settings));
    logic->AddTask(CPollingTask(CMD_CONN_LIST, CMD_CONN_LIST, &conn, 0));
    logic->Start();
    logic->CreateLinkToRouter(Params());

    // Results that share a pass with an earlier queue-empty report wait for the next due
    // time, so the injected clock moves on while the first round comes in.
    ASSERT_TRUE(TickUntil(30, [this] { return logic->IsConnected() && !nat.values.empty(); }))
        << host.Title() << " maxima " << nat.maxima.size() << " results " << nat.results.size() << " caps "
        << g_routerCaps.nat_usage << "\n"
        << telnetd->ReceivedLog().substr(0, 3000);
    EXPECT_EQ(CountLogged("Router connection established"), 1u);
    EXPECT_EQ(host.Title(), "Connected to 127.0.0.1");
    EXPECT_TRUE(g_routerCaps.nat_usage);

    // A minute of ticks: the tasks are polled again as the injected time goes on.
    const size_t natBefore = nat.values.size(), cpuBefore = cpu.values.size();
    for (int i = 0; i < 6; ++i)
    {
        Tick();
        const size_t want = nat.values.size() + 1;
        EXPECT_TRUE(Pump(10000, [&] { return nat.values.size() >= want; })) << "tick " << i;
    }
    EXPECT_GE(nat.values.size(), natBefore + 6);
    EXPECT_GT(cpu.values.size(), cpuBefore);
    EXPECT_FALSE(conn.texts.empty());
    EXPECT_EQ(nat.maxima.back(), 4096u);
    EXPECT_FALSE(cpu.values.empty());
    EXPECT_TRUE(logic->IsConnected());

    // The router goes away: the worker ends and the link is destroyed.
    telnetd->Stop();
    ASSERT_TRUE(TickUntil(30, [this] { return !logic->HasLink(); }));
    EXPECT_EQ(CountLogged("Router connection destroyed"), 1u);
    EXPECT_GE(nat.resets, 1);
    EXPECT_NE(logic->GetLastLinkText().find("router# "), std::string::npos) << "the ended session's text is kept";

    // While it is away the ticks try again and fail.
    ASSERT_TRUE(TickUntil(30, [this] { return LoggedStartingWith("Not connected: "); }));

    // Back on its port: the next tick connects again.
    ASSERT_TRUE(telnetd->Start(port)) << telnetd->Reason();
    ASSERT_TRUE(TickUntil(30, [this] { return logic->IsConnected(); }));
    EXPECT_EQ(CountLogged("Router connection established"), 2u);
}

TEST_F(RealWorker, ARouterThatNeverStopsPrintingIsDroppedWithItsReasonAndReconnected)
{
    // The connection list never ends; the link gives up at 4 MiB.
    telnetd->AddCommand("cat /proc/net/ip_conntrack", testutil::BigReplyText(2000), "forever");
    if (!telnetd->Start())
        GTEST_SKIP() << telnetd->Reason();
    logic = std::make_unique<CGUILogic>(
        host, [](wxEvtHandler* target) -> ILinkWorker* { return new CBoundedWorker(target, 4 * 1024 * 1024, 120000); },
        &pc, [this] { return now; });
    logicPtr = logic.get();
    logic->AddTask(CPollingTask(CMD_CONN_LIST, CMD_CONN_LIST, &conn, 0));
    logic->Start();
    logic->CreateLinkToRouter(Params());

    const std::string why = "Router connection destroyed: The router printed more than 4 MiB without showing its prompt";
    ASSERT_TRUE(TickUntil(60, [&] { return LoggedStartingWith(why); })) << host.Title();
    EXPECT_EQ(CountLogged("Router connection established"), 1u);

    // The router behaves again: the next ticks connect anew.
    telnetd->AddCommand("cat /proc/net/ip_conntrack", "");
    ASSERT_TRUE(TickUntil(30, [this] { return logic->IsConnected(); }));
    EXPECT_EQ(CountLogged("Router connection established"), 2u);
}
