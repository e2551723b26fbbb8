#include "fakelink.h"
#include "workertestutil.h"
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

TEST(LinkWorker, StartUpResultsComeInOrderThenQueueEmptyReports)
{
    CEventSink sink;
    auto* link = new CFakeLink;
    MakeVigor(*link);
    CFakeWorker worker(&sink, link);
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
    CEventSink sink;
    auto* link = new CFakeLink;
    MakeVigor(*link);
    CFakeWorker worker(&sink, link);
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
    CEventSink sink;
    auto* link = new CFakeLink;
    MakeVigor(*link);
    CFakeWorker worker(&sink, link);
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
    // the exit event names its worker, and no two workers share a serial
    EXPECT_EQ(sink.exitSerial, worker.GetSerial());
    CLinkToRouter other(&sink);
    EXPECT_NE(other.GetSerial(), worker.GetSerial());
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
        CEventSink sink;
        auto* link = new CFakeLink;
        c.setup(*link);
        CFakeWorker worker(&sink, link);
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
        CEventSink sink;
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

TEST(LinkWorker, AnEndlessReplyEndsTheSessionWithItsReason)
{
    CRouterShellOptions shell;
    shell.login = CRouterShellOptions::Login::LoginPassword;
    shell.password = "linux-pw";
    CTelnetdPeer peer(shell);
    peer.AddCommand("cat /proc/version", testutil::BigReplyText(2000), "forever");
    if (!peer.Start())
        GTEST_SKIP() << peer.Reason();
    CEventSink sink;
    CBoundedWorker worker(&sink, 4 * 1024 * 1024, 120000);
    CConParams p;
    p.m_host = wxS("127.0.0.1");
    p.m_port = static_cast<uint16_t>(peer.Port());
    p.m_password = wxS("linux-pw");
    worker.PushCommand(CCommand(CMD_KERNEL_VERSION, 0));
    worker.Start(p);
    ASSERT_TRUE(sink.WaitFor(worker, [&] { return sink.exited; }, 60000));
    EXPECT_EQ(sink.exitCode, RTE_SOCKET);
    EXPECT_NE(sink.Find(CMD_CAPABILITIES), nullptr);
    worker.Stop();
    EXPECT_NE(worker.GetExitDetail().find("more than 4 MiB"), wxString::npos) << worker.GetExitDetail();
    EXPECT_NE(worker.GetLastText().find("line 0000"), std::string::npos);
}
