// The main window with the real link worker against the scripted router behind busybox
// telnetd and OpenSSH: the title, the status-bar levels and the help panel as the
// router answers, goes away and comes back.

#include "mainwndtestutil.h"

#include "core/rtexception.h"
#include "peers/peerrouter.h"
#include "session/confighostkeystore.h"
#include "session/rsshsocket.h"
#include "ui/helppanel.h"
#include "ui/mainwndids.h"
#include "ui/taskbaricon.h"

#include <wx/statusbr.h>

#include <iostream>
#include <map>
#include <memory>
#include <regex>

namespace
{
const int kConnectMs = 60000;

// The fixture the scripted router serves over telnet and SSH: Linux 2.6.
const char* const kFixture = "linux26";

class CMainWndPeersTest : public CMainWndTest
{
protected:
    ~CMainWndPeersTest() override
    {
        Close();
        CRSSHSocket::SetHostKeyStore(nullptr);
    }

    // The window started against the router; false (with the test skipped) without the peer.
    bool StartWith(CPeerRouter& router)
    {
        if (!router.Start())
        {
            skipReason = router.Reason();
            return false;
        }
        CRSSHSocket::SetHostKeyStore(&hostKeys);
        {
            // High update speed: the levels come within seconds.
            CPropertyStorage store(&config, nullptr);
            store.Load();
            store.SetInt("gui_updt_speed", 1);
        }
        StoreConnection(wxS("127.0.0.1"), router.Port(), router.Proto(), router.User(), router.Password());
        Make(false);
        if (pageFactory)
            frame->SetPageFactory(pageFactory);
        frame->Start();
        return true;
    }
    bool WaitConnected() { return guitest::WaitFor([this] { return Title() == "Velmora[Connected to 127.0.0.1]"; }, kConnectMs); }
    bool WaitLevels()
    {
        static const std::regex nat("NAT: [0-9]+/4096 \\[[0-9]+%\\]");
        return guitest::WaitFor(
            [this] {
                return frame->GetStatusBar()->GetFieldsCount() == 4 && std::regex_match(StatusField(0), nat) &&
                       StatusField(3).rfind("CPU: ", 0) == 0;
            },
            kConnectMs);
    }

    std::string skipReason;
    CConfigHostKeyStore hostKeys{config};
    CMainWnd::PageFactory pageFactory;
};
} // namespace

TEST_F(CMainWndPeersTest, ConnectsShowsTheLevelsAndExplainsTheLostRouterOverTelnetAndSSH)
{
    for (bool ssh : {false, true})
    {
        SCOPED_TRACE(ssh ? "ssh" : "telnet");
        CPeerRouter router(ssh, kFixture);
        if (!StartWith(router))
        {
            std::cout << "skipped: " << skipReason << "\n";
            continue;
        }
        EXPECT_FALSE(Enabled(ID_RESTART_ROUTER)) << "no result yet";
        ASSERT_TRUE(WaitConnected()) << Title() << "\n" << router.DaemonLog();
        EXPECT_TRUE(Enabled(ID_RESTART_ROUTER));
        ASSERT_TRUE(WaitLevels()) << StatusField(0) << " | " << StatusField(3);
        EXPECT_EQ(StatusField(1).rfind("Memory: ", 0), 0u) << StatusField(1);
        EXPECT_EQ(StatusField(2).rfind("Routing: ", 0), 0u) << StatusField(2);
        if (auto* icon = dynamic_cast<CTaskBarIcon*>(frame->GetLogic().GetTrayIcon()))
        {
            EXPECT_EQ(icon->GetShownTooltip().rfind("NAT: ", 0), 0u) << icon->GetShownTooltip();
        }
        if (ssh)
        {
            std::string fingerprint;
            EXPECT_TRUE(hostKeys.Find("127.0.0.1:" + std::to_string(router.Port()), fingerprint))
                << "the host key is kept in the settings";
        }

        // The router goes away: the link ends, its code is explained and the levels reset.
        router.Stop();
        ASSERT_TRUE(guitest::WaitFor([this] { return !frame->GetLogic().HasLink(); }, kConnectMs));
        // (the window's timer may have tried again since)
        EXPECT_TRUE(Logged("Router connection destroyed"));
        const wxString page = frame->GetHelpPanel()->GetShownPage();
        EXPECT_NE(page.find("connection wizard"), wxString::npos) << page;
        EXPECT_EQ(page.find("<b></b>"), wxString::npos) << "an exit code with its text: " << page;
        EXPECT_FALSE(Enabled(ID_RESTART_ROUTER));
        Close();
        CRSSHSocket::SetHostKeyStore(nullptr);
        ResetRouterCaps(g_routerCaps);
    }
}

TEST_F(CMainWndPeersTest, TheWindowReconnectsWhenTheRouterIsBack)
{
    CPeerRouter router(false, kFixture);
    if (!StartWith(router))
        GTEST_SKIP() << skipReason;
    const int port = router.Port();
    ASSERT_TRUE(WaitConnected()) << Title();
    router.Stop();
    ASSERT_TRUE(guitest::WaitFor([this] { return !frame->GetLogic().HasLink(); }, kConnectMs));

    // While it is away the tick tries again and fails with the connect code.
    frame->GetLogic().Notify();
    ASSERT_TRUE(guitest::WaitFor([this] { return Title().rfind("Velmora[Not connected: ", 0) == 0; }, kConnectMs))
        << Title();
    EXPECT_NE(frame->GetHelpPanel()->GetShownPage().find(GetLinkErrorText(RTE_CONNECT)), wxString::npos);

    ASSERT_TRUE(router.Start(port)) << router.Reason();
    frame->GetLogic().Notify();
    EXPECT_TRUE(WaitConnected()) << Title();
    EXPECT_TRUE(WaitLevels());
}

TEST_F(CMainWndPeersTest, ALateExitOfTheReplacedWorkerLeavesTheNewLinkConnected)
{
    CPeerRouter router(false, kFixture);
    if (!StartWith(router))
        GTEST_SKIP() << skipReason;
    ASSERT_TRUE(WaitConnected()) << Title();
    // A new connection: the old worker ends and its exit event comes after the new link
    // exists.
    frame->ConnectToRouter();
    ASSERT_TRUE(frame->GetLogic().HasLink());
    EXPECT_TRUE(WaitConnected()) << Title();
    guitest::ProcessEvents();
    EXPECT_TRUE(frame->GetLogic().HasLink());
    EXPECT_TRUE(frame->GetLogic().IsConnected());
    EXPECT_TRUE(WaitLevels());
}

TEST_F(CMainWndPeersTest, WithPagesTheHelpPanelShowsTheCurrentPageAndAClosePassWaitsForThePass)
{
    std::map<CMainWnd::PageKind, wxWindow*> pages;
    CTestPage* connections = nullptr;
    bool closeAsked = false, closeVetoed = false;
    pageFactory = [&](CMainWnd::PageKind kind, wxWindow* parent) -> wxWindow* {
        static const std::map<CMainWnd::PageKind, int> topics = {
            {CMainWnd::PAGE_PERFOMANCE, 0}, {CMainWnd::PAGE_CONNECTIONS, 1}, {CMainWnd::PAGE_STAT, 3},
            {CMainWnd::PAGE_IP_SETTINGS, 6}, {CMainWnd::PAGE_SYSLOG, 2},     {CMainWnd::PAGE_PING, 9},
            {CMainWnd::PAGE_PORT_FORWARD, 5}, {CMainWnd::PAGE_ADSL, 7},      {CMainWnd::PAGE_WIRELESS, 8}};
        if (kind == CMainWnd::PAGE_USERS)
            return pages[kind] = new CBindOnlyPage(parent);
        auto* page = new CTestPage(parent, topics.at(kind), false);
        if (kind == CMainWnd::PAGE_CONNECTIONS)
        {
            connections = page;
            page->onResult = [&](const CCommandResult& r) {
                if (r.m_code != CMD_CONN_LIST || closeAsked)
                    return;
                // The first connection list: the user closes the window during the pass.
                closeAsked = true;
                closeVetoed = !frame->Close(false);
            };
        }
        return pages[kind] = page;
    };
    CPeerRouter router(false, kFixture);
    if (!StartWith(router))
        GTEST_SKIP() << skipReason;
    ASSERT_TRUE(WaitConnected()) << Title();
    // The Perfomance page is made and selected when the capabilities arrive: its help.
    ASSERT_TRUE(guitest::WaitFor([&] { return pages.count(CMainWnd::PAGE_PERFOMANCE) != 0; }, kConnectMs));
    EXPECT_EQ(frame->GetNotebook()->GetPage(0), pages.at(CMainWnd::PAGE_PERFOMANCE));
    EXPECT_NE(frame->GetHelpPanel()->GetShownPage().find("Network address translation (NAT) table controller"),
              wxString::npos)
        << frame->GetHelpPanel()->GetShownPage();
    frame->GetNotebook()->SetSelection(1);
    EXPECT_NE(frame->GetHelpPanel()->GetShownPage().find("Connection list"), wxString::npos);

    ASSERT_TRUE(connections);
    ASSERT_TRUE(guitest::WaitFor([&] { return closeAsked; }, kConnectMs));
    EXPECT_TRUE(closeVetoed) << "the close waits for the pass";
    EXPECT_TRUE(guitest::WaitFor([this] { return !frame; }, kConnectMs)) << "and follows it";
}
