#include "fakelink.h"
#include "peers/refusedport.h"
#include "peers/telnetdpeer.h"
#include "peers/testutil.h"
#include "session/command.h"
#include "session/commandcode.h"
#include "session/commandresult.h"
#include "session/linkevents.h"
#include "session/linktorouter.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/init.h>

#include <chrono>
#include <functional>
#include <stdexcept>

namespace
{
// wxWidgets must be set up for threads and events.
class WxEnvironment : public testing::Environment
{
public:
    void SetUp() override { m_init = std::make_unique<wxInitializer>(); }
    void TearDown() override { m_init.reset(); }

private:
    std::unique_ptr<wxInitializer> m_init;
};
const auto* const g_wx = testing::AddGlobalTestEnvironment(new WxEnvironment);

// Receives the worker's events on the test thread.
class EventSink : public wxEvtHandler
{
public:
    EventSink()
    {
        Bind(wxEVT_LINK_RESULT, [this](wxThreadEvent& e) { events.push_back(e.GetId()); });
        Bind(wxEVT_LINK_THREAD_EXIT, [this](wxThreadEvent& e) {
            exitCode = e.GetInt();
            exited = true;
        });
    }

    // Dispatches events and drains the worker's results until pred holds.
    bool WaitFor(CLinkToRouter& worker, const std::function<bool()>& pred, int timeoutMs = 10000)
    {
        for (long long end = testutil::NowMs() + timeoutMs; testutil::NowMs() < end;)
        {
            // through the application: a handler's own call locks up when it has none
            wxTheApp->ProcessPendingEvents();
            CCommandResult r;
            while (worker.PopResult(r))
                results.push_back(r);
            if (pred())
                return true;
            testutil::SleepMs(5);
        }
        return false;
    }
    // Codes of the results so far, without the queue-empty reports.
    std::vector<int> Codes() const
    {
        std::vector<int> codes;
        for (const CCommandResult& r : results)
            if (r.m_code != CMD_QUEUE_EMPTY)
                codes.push_back(r.m_code);
        return codes;
    }
    size_t QueueEmpties() const
    {
        size_t n = 0;
        for (const CCommandResult& r : results)
            n += r.m_code == CMD_QUEUE_EMPTY;
        return n;
    }

    std::vector<int> events;
    std::vector<CCommandResult> results;
    bool exited = false;
    int exitCode = -1;
};

// A worker whose session runs over a fake link.
class FakeWorker : public CLinkToRouter
{
public:
    FakeWorker(wxEvtHandler* target, CFakeLink* link) : CLinkToRouter(target), m_link(link) {}
    ~FakeWorker() override { Stop(); }

protected:
    std::unique_ptr<ILink> CreateLink() override { return std::unique_ptr<ILink>(m_link); }

private:
    CFakeLink* m_link;
};
} // namespace

TEST(LinkWorker, StartUpResultsComeInOrderThenQueueEmptyReports)
{
    EventSink sink;
    auto* link = new CFakeLink;
    MakeVigor(*link);
    FakeWorker worker(&sink, link);
    worker.Start(CConParams());
    ASSERT_TRUE(sink.WaitFor(worker, [&] { return sink.QueueEmpties() >= 2; }));
    EXPECT_EQ(sink.Codes(), (std::vector<int>{CMD_CAPABILITIES, CMD_INIT_DONE}));
    EXPECT_NE(sink.results[0].m_text.find("name=\"Vigor\""), std::string::npos);
    EXPECT_EQ(sink.results[1].m_code, CMD_INIT_DONE);
    // one event per result
    EXPECT_GE(sink.events.size(), sink.results.size());
    EXPECT_TRUE(worker.IsRunning());
}

TEST(LinkWorker, ServesRequestsInQueueOrderUrgentFirst)
{
    EventSink sink;
    auto* link = new CFakeLink;
    MakeVigor(*link);
    FakeWorker worker(&sink, link);
    for (int param : {1, 2, 3})
        worker.PushCommand(CCommand(CMD_KERNEL_VERSION, param));
    worker.PushCommand(CCommand(CMD_WIRELESS_APPLY, 7, wxS("settings"))); // no driver: no result
    worker.PushCommand(CCommand(CMD_KERNEL_VERSION, 9), true);
    worker.Start(CConParams());
    ASSERT_TRUE(sink.WaitFor(worker, [&] { return sink.QueueEmpties() >= 1; }));
    std::vector<int> params;
    for (const CCommandResult& r : sink.results)
        if (r.m_code == CMD_KERNEL_VERSION)
        {
            params.push_back(r.m_param);
            EXPECT_NE(r.m_text.find("Vigor 2300T"), std::string::npos);
        }
    EXPECT_EQ(params, (std::vector<int>{9, 1, 2, 3}));
    // the first pass ends with one queue-empty report after the four results
    EXPECT_EQ(sink.results.back().m_code, CMD_QUEUE_EMPTY);
    EXPECT_EQ(sink.Codes().size(), 2u + 4u);
}

TEST(LinkWorker, StopIsNoticedBetweenPasses)
{
    EventSink sink;
    auto* link = new CFakeLink;
    MakeVigor(*link);
    FakeWorker worker(&sink, link);
    worker.Start(CConParams());
    ASSERT_TRUE(sink.WaitFor(worker, [&] { return sink.QueueEmpties() >= 1; }));
    testutil::SleepMs(250); // well inside the pause between passes
    const auto start = std::chrono::steady_clock::now();
    worker.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(400));
    EXPECT_FALSE(worker.IsRunning());
    ASSERT_TRUE(sink.WaitFor(worker, [&] { return sink.exited; }, 1000));
    EXPECT_EQ(sink.exitCode, 0);
    EXPECT_EQ(worker.GetLastText(), "router# ");
}

TEST(LinkWorker, ExitCodes)
{
    const struct
    {
        const char* what;
        std::function<void(CFakeLink&)> setup;
        int code;
    } cases[] = {
        {"no processor fits", [](CFakeLink&) {}, RTE_NO_PROCESSOR},
        {"login refused", [](CFakeLink& l) { l.m_connectError = RTE_LOGIN; }, RTE_LOGIN},
        {"session dropped mid-request",
         [](CFakeLink& l) {
             MakeVigor(l);
             l.SetHandler("show nat", []() -> std::string { throw CRTException(RTE_SOCKET); });
         },
         RTE_SOCKET},
        {"any other failure",
         [](CFakeLink& l) {
             MakeVigor(l);
             l.SetHandler("show nat", []() -> std::string { throw std::runtime_error("boom"); });
         },
         RTE_UNKNOWN},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        EventSink sink;
        auto* link = new CFakeLink;
        c.setup(*link);
        FakeWorker worker(&sink, link);
        worker.PushCommand(CCommand(CMD_CONN_LIST, 0));
        worker.Start(CConParams());
        ASSERT_TRUE(sink.WaitFor(worker, [&] { return sink.exited; }));
        EXPECT_EQ(sink.exitCode, c.code);
        if (c.code == RTE_NO_PROCESSOR || c.code == RTE_LOGIN)
        {
            EXPECT_TRUE(sink.Codes().empty()); // capabilities never posted
        }
        EXPECT_EQ(worker.GetLastText(), "router# ");
    }
}

TEST(LinkWorker, RealRoutersEndWithTheirCodes)
{
    CRefusedPort refused;
    CRouterShellOptions refusing;
    refusing.login = CRouterShellOptions::Login::Incorrect;
    CTelnetdPeer peer(refusing);
    if (!peer.Start())
        GTEST_SKIP() << peer.Reason();
    const struct { const char* what; int port; int code; } cases[] = {
        {"connect refused", refused.Port(), RTE_CONNECT},
        {"login refused", peer.Port(), RTE_LOGIN},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        EventSink sink;
        CLinkToRouter worker(&sink);
        CConParams p;
        p.m_host = wxS("127.0.0.1");
        p.m_port = static_cast<uint16_t>(c.port);
        p.m_password = wxS("secret-pw");
        worker.Start(p);
        ASSERT_TRUE(sink.WaitFor(worker, [&] { return sink.exited; }, 60000));
        EXPECT_EQ(sink.exitCode, c.code);
        worker.Stop();
        if (c.code == RTE_LOGIN)
        {
            EXPECT_NE(worker.GetLastText().find("Login incorrect"), std::string::npos) << worker.GetLastText();
            EXPECT_EQ(worker.GetLastText().find("secret-pw"), std::string::npos);
        }
    }
}
