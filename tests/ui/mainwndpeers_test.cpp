// The main window with the real link worker against the scripted router behind busybox
// telnetd and OpenSSH: the title, the status-bar levels and the help panel as the
// router answers, goes away and comes back.

#include "mainwndtestutil.h"

#include "core/rtexception.h"
#include "peers/peerrouter.h"
#include "session/confighostkeystore.h"
#include "session/rsshsocket.h"
#include "pages/ipsettingstab.h"
#include "pages/perfomancetab.h"
#include "pages/persistenlist.h"
#include "pages/stattab.h"
#include "pages/userstab.h"
#include "pages/wirelesstab.h"
#include "core/property.h"
#include "ui/helppanel.h"
#include "ui/levelgraph.h"
#include "ui/mainwndids.h"
#include "ui/statusctrl.h"
#include "ui/statuspanel.h"
#include "ui/taskbaricon.h"
#include "ui/traficgraph.h"

#include <wx/combobox.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/uiaction.h>

#include <filesystem>

#include <algorithm>
#include <iostream>
#include <map>
#include <memory>
#include <regex>

namespace
{
// Milliseconds, so 60 s, and a limit for one wait rather than for a whole test: a test with
// several waits can take several minutes before it gives up.
const int kConnectMs = 60000;

// The fixture the scripted router serves over telnet and SSH: Linux 2.6.
const char* const kFixture = "linux26";

// StartWith brings up the scripted router, stores its address and login in the settings, then
// makes and starts the window. WaitConnected and WaitLevels watch what the window shows. A test
// that wants its own pages or settings must set them before StartWith, because the window is made
// and started inside it.
class CMainWndPeersTest : public CMainWndTest
{
protected:
    // The window is closed first, while hostKeys still exists. The socket class holds a plain
    // pointer to hostKeys, which is a member and dies right after this body, so the pointer has to
    // be cleared here.
    ~CMainWndPeersTest() override
    {
        Close();
        CRSSHSocket::SetHostKeyStore(nullptr);
    }

    // The window started against the router; false (with the test skipped) without the peer.
    bool StartWith(CPeerRouter& router, const wxString& loginPrompt = wxS("login"))
    {
        // The router comes first because its port is needed for the stored connection. When it
        // cannot start, nothing has been stored and no window exists, so the caller can skip on
        // skipReason at once.
        if (!router.Start())
        {
            skipReason = router.Reason();
            return false;
        }
        // Registered before Start, so the store is in place when the worker opens an SSH link. It
        // is set for telnet as well, where no test looks at it.
        CRSSHSocket::SetHostKeyStore(&hostKeys);
        {
            // High update speed: the levels come within seconds.
            CPropertyStorage store(&config, nullptr);
            // The stored values are loaded before one of them is changed, and the block ends this
            // storage object before the window is made.
            store.Load();
            store.SetInt("gui_updt_speed", 1);
        }
        StoreConnection(wxS("127.0.0.1"), router.Port(), router.Proto(), router.User(), router.Password(),
                        loginPrompt);
        Make(false);
        // The factory has to be in place between Make and Start, since pages are made from then on
        // as the router's results arrive. With no factory set the window makes its own pages,
        // which the Access page test relies on.
        if (pageFactory)
            frame->SetPageFactory(pageFactory);
        frame->Start();
        return true;
    }
    bool WaitConnected() { return guitest::WaitFor([this] { return Title() == "Velmora[Connected to 127.0.0.1]"; }, kConnectMs); }
    bool WaitLevels()
    {
        // Matches for example "NAT: 143/4096 [3%]". The count in use may vary from pass to pass,
        // while 4096 is the fixture's fixed maximum. The pattern is static so that the repeated
        // polling compiles it once.
        static const std::regex nat("NAT: [0-9]+/4096 \\[[0-9]+%\\]");
        return guitest::WaitFor(
            [this] {
                // The field count is tested first, so that fields 0 and 3 are read only once the
                // bar has all four. rfind with position 0 is a prefix test. Memory and Routing are
                // not looked at here; a test that needs them checks fields 1 and 2 itself.
                return frame->GetStatusBar()->GetFieldsCount() == 4 && std::regex_match(StatusField(0), nat) &&
                       StatusField(3).rfind("CPU: ", 0) == 0;
            },
            kConnectMs);
    }

    // Set when StartWith returns false; it has no meaning after a successful start.
    std::string skipReason;
    // Built on the test's own config, so accepted keys land in the same settings. It lives as long
    // as the fixture and so serves more than one window in a test.
    CConfigHostKeyStore hostKeys{config};
    CMainWnd::PageFactory pageFactory;
};
} // namespace

TEST_F(CMainWndPeersTest, ConnectsShowsTheLevelsAndExplainsTheLostRouterOverTelnetAndSSH)
{
    // Both rounds run in one fixture object, telnet first, so each round has to undo its window,
    // its key store and the global capabilities before the next begins.
    for (bool ssh : {false, true})
    {
        SCOPED_TRACE(ssh ? "ssh" : "telnet");
        CPeerRouter router(ssh, kFixture);
        if (!StartWith(router))
        {
            // A missing peer ends this round only: GTEST_SKIP would leave the whole test, and the
            // other protocol would go unchecked. The reason is printed because the test is then
            // not reported as skipped.
            std::cout << "skipped: " << skipReason << "\n";
            continue;
        }
        // Has to stay ahead of WaitConnected: the command is expected to be off now and on as soon
        // as the connection's result has been handled.
        EXPECT_FALSE(Enabled(ID_RESTART_ROUTER)) << "no result yet";
        ASSERT_TRUE(WaitConnected()) << Title() << "\n" << router.DaemonLog();
        EXPECT_TRUE(Enabled(ID_RESTART_ROUTER));
        ASSERT_TRUE(WaitLevels()) << StatusField(0) << " | " << StatusField(3);
        EXPECT_EQ(StatusField(1).rfind("Memory: ", 0), 0u) << StatusField(1);
        EXPECT_EQ(StatusField(2).rfind("Routing: ", 0), 0u) << StatusField(2);
        // When the tray icon is absent or of another class, the cast gives null and the tooltip
        // check is left out instead of failing.
        if (auto* icon = dynamic_cast<CTaskBarIcon*>(frame->GetLogic().GetTrayIcon()))
        {
            EXPECT_EQ(icon->GetShownTooltip().rfind("NAT: ", 0), 0u) << icon->GetShownTooltip();
        }
        if (ssh)
        {
            // The store keys its entries by host and port, so the lookup needs the port this
            // router was started on. Find fills the fingerprint, but only its presence is checked.
            std::string fingerprint;
            EXPECT_TRUE(hostKeys.Find("127.0.0.1:" + std::to_string(router.Port()), fingerprint))
                << "the host key is kept in the settings";
        }

        // The router goes away: the link ends, its code is explained and the levels reset.
        router.Stop();
        // The wait looks at the link and not at the title. The title may change again with the
        // next attempt, whereas the log line checked below stays.
        ASSERT_TRUE(guitest::WaitFor([this] { return !frame->GetLogic().HasLink(); }, kConnectMs));
        // (the window's timer may have tried again since)
        EXPECT_TRUE(Logged("Router connection destroyed"));
        const wxString page = frame->GetHelpPanel()->GetShownPage();
        EXPECT_NE(page.find("connection wizard"), wxString::npos) << page;
        // An empty bold element on the page would mean that the place for the explanation was
        // filled with nothing.
        EXPECT_EQ(page.find("<b></b>"), wxString::npos) << "an exit code with its text: " << page;
        EXPECT_FALSE(Enabled(ID_RESTART_ROUTER));
        Close();
        CRSSHSocket::SetHostKeyStore(nullptr);
        // The capabilities are a global that outlives the window. Without the reset the SSH round
        // would start with what the telnet round had found out.
        ResetRouterCaps(g_routerCaps);
    }
}

TEST_F(CMainWndPeersTest, TheWindowReconnectsWhenTheRouterIsBack)
{
    CPeerRouter router(false, kFixture);
    if (!StartWith(router))
        GTEST_SKIP() << skipReason;
    // Kept because the stored connection names this port: the router must come back on the same
    // one, or the window would go on calling a port where nothing answers.
    const int port = router.Port();
    ASSERT_TRUE(WaitConnected()) << Title();
    router.Stop();
    ASSERT_TRUE(guitest::WaitFor([this] { return !frame->GetLogic().HasLink(); }, kConnectMs));

    // While it is away the tick tries again and fails with the connect code.
    frame->GetLogic().Notify();
    // Calling Notify runs the timer's handler at once instead of waiting for its interval. The
    // attempt itself ends later, in the worker, so the title has to be waited for; the prefix is
    // followed by the error text.
    ASSERT_TRUE(guitest::WaitFor([this] { return Title().rfind("Velmora[Not connected: ", 0) == 0; }, kConnectMs))
        << Title();
    EXPECT_NE(frame->GetHelpPanel()->GetShownPage().find(GetLinkErrorText(RTE_CONNECT)), wxString::npos);

    ASSERT_TRUE(router.Start(port)) << router.Reason();
    // The second manual tick stands for the timer again. Nothing else in the test asks for a
    // connection, so the reconnect has to come from the tick.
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
    // Tested without a wait: the replacement link must exist as soon as ConnectToRouter returns,
    // so that the old worker's exit finds it in place.
    ASSERT_TRUE(frame->GetLogic().HasLink());
    EXPECT_TRUE(WaitConnected()) << Title();
    // Handles what is still queued, so that an exit event of the old worker arriving after the new
    // connection is dealt with before the last checks. Without this step they could pass too
    // early.
    guitest::ProcessEvents();
    EXPECT_TRUE(frame->GetLogic().HasLink());
    // HasLink is already true while the new link is still logging in, as the check right after
    // ConnectToRouter shows, so the connected state is tested separately.
    EXPECT_TRUE(frame->GetLogic().IsConnected());
    EXPECT_TRUE(WaitLevels());
}

TEST_F(CMainWndPeersTest, WithPagesTheHelpPanelShowsTheCurrentPageAndAClosePassWaitsForThePass)
{
    std::map<CMainWnd::PageKind, wxWindow*> pages;
    CTestPage* connections = nullptr;
    bool closeAsked = false, closeVetoed = false;
    pageFactory = [&](CMainWnd::PageKind kind, wxWindow* parent) -> wxWindow* {
        // The help topic each test page reports. PAGE_USERS is missing on purpose: it is handled
        // before the lookup, because at() throws for a kind that is not in the table.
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
                // Acts on the first connection list only. The flag is set before Close is called,
                // so a result delivered while the close is being handled cannot ask a second time.
                if (r.m_code != CMD_CONN_LIST || closeAsked)
                    return;
                // The first connection list: the user closes the window during the pass.
                closeAsked = true;
                // Close(false) lets the window refuse and returns false when it does, hence the
                // negation. The call comes from inside a page's result handler, so a window that
                // went away at once would take with it the page whose code is still running.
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
    // SysLog and Ping exist before the first connection, so index 0 shows that the new page was
    // put in front of them and not appended.
    EXPECT_EQ(frame->GetNotebook()->GetPage(0), pages.at(CMainWnd::PAGE_PERFOMANCE));
    EXPECT_NE(frame->GetHelpPanel()->GetShownPage().find("Network address translation (NAT) table controller"),
              wxString::npos)
        << frame->GetHelpPanel()->GetShownPage();
    // SetSelection sends the page-change event, as a click on the tab would, and that event is
    // what switches the help.
    frame->GetNotebook()->SetSelection(1);
    EXPECT_NE(frame->GetHelpPanel()->GetShownPage().find("Connection list"), wxString::npos);

    ASSERT_TRUE(connections);
    ASSERT_TRUE(guitest::WaitFor([&] { return closeAsked; }, kConnectMs));
    EXPECT_TRUE(closeVetoed) << "the close waits for the pass";
    // The frame pointer turns null when the window is destroyed. From here on neither it nor the
    // stored page pointers may be used.
    EXPECT_TRUE(guitest::WaitFor([this] { return !frame; }, kConnectMs)) << "and follows it";
}

namespace
{
// A Linux 2.6 router with an AR7 modem and access point: linux26, the AR7 modem files
// over it and the AR7 station table over those, in a temp folder; the fixture's path.
std::string LinuxWithADSLAndWireless(const std::string& dir)
{
    namespace fs = std::filesystem;
    const std::string fixtures = VELMORA_TESTS_DIR "/fixtures/";
    // Each layer is copied under a new folder name, and base names the copied folder below it:
    // router stands on adsl, which stands on linux26. The order goes from the bottom layer to the
    // top.
    const struct
    {
        const char* from;
        const char* to;
        const char* base;
    } chain[] = {{"linux26", "linux26", nullptr}, {"adsl-ar7", "adsl", "linux26"}, {"wireless-ar7", "router", "adsl"}};
    for (const auto& c : chain)
    {
        // Copies the tree and throws on failure. The parent folder must already exist, which is
        // why callers create dir first. The settings file is written after the copy, so that it
        // replaces one that came along and points to the sibling's new name.
        fs::copy(fixtures + c.from, dir + "/" + c.to, fs::copy_options::recursive);
        if (c.base)
            testutil::WriteFile(dir + "/" + c.to + "/settings", std::string("base=") + c.base + "\n");
    }
    return dir + "/router";
}

// The search goes on one character after each hit, so overlapping hits count too: "aa" occurs
// twice in "aaa". An empty search text would give the length plus one.
size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}
} // namespace

TEST_F(CMainWndPeersTest, PagesTasksAndPageChangesFollowTheRoutersOwnCapabilities)
{
    // (the peers copy the fixture into a folder of their own)
    const std::string dir = folder.dir + "/fixtures";
    std::filesystem::create_directories(dir);
    const bool kIPReport = true;
    // One row per kind of router, with its expected tabs in order from left to right. The option
    // lambdas are called while the table is built, so the fixture folders are copied once, before
    // the first round.
    const struct
    {
        const char* what;
        CRouterShellOptions shell;
        std::vector<std::string> captions;
        const char* selected;
        bool ipReport; // the router answers "ifconfig"
    } routers[] = {
        {"Linux with ADSL and wireless",
         [&] {
             CRouterShellOptions o;
             o.fixture = LinuxWithADSLAndWireless(dir);
             o.login = CRouterShellOptions::Login::LoginPassword;
             o.password = "linux-pw";
             return o;
         }(),
         {"Perfomance", "Connections", "Bandwidth", "Access", "Port Forwarding", "IP Settings", "ADSL", "SysLog", "Ping",
          "Wireless"},
         "Perfomance", kIPReport},
        {"Linux without modem and access point",
         [] {
             CRouterShellOptions o;
             o.fixture = "linux26";
             o.login = CRouterShellOptions::Login::LoginPassword;
             o.password = "linux-pw";
             return o;
         }(),
         {"Perfomance", "Connections", "Bandwidth", "Access", "Port Forwarding", "IP Settings", "SysLog", "Ping"},
         "Perfomance", kIPReport},
        {"Vigor", CRouterShellOptions::Vigor(),
         {"SysLog", "Connections", "Bandwidth", "Access", "Port Forwarding", "IP Settings", "Ping"}, "Ping", false},
    };
    for (const auto& r : routers)
    {
        SCOPED_TRACE(r.what);
        // The Vigor shell asks for the user with another prompt, and the stored connection has to
        // name the prompt the login waits for.
        const bool vigor = r.shell.dialect == CRouterShellOptions::Dialect::Vigor;
        std::map<CMainWnd::PageKind, wxWindow*> pages;
        // The map is new in each round, and the factory writes into it through the pointer. The
        // window therefore has to be closed before the end of the round, where the map goes away.
        pageFactory = TestPages(&pages, true);
        CPeerRouter router(false, r.shell);
        if (!StartWith(router, vigor ? wxS("Account") : wxS("login")))
            GTEST_SKIP() << skipReason;
        wxAuiNotebook* book = frame->GetNotebook();
        EXPECT_EQ(Captions(book), (std::vector<std::string>{"SysLog", "Ping"})) << "before the first connection";
        EXPECT_EQ(book->GetSelection(), 1);

        // The pages of the capability and description results, at their positions.
        ASSERT_TRUE(guitest::WaitFor([&] { return Captions(book) == r.captions; }, kConnectMs))
            << testing::PrintToString(Captions(book)) << "\n" << router.Received();
        // On the Linux kinds the selection moves to the new Perfomance page. The Vigor kind gets
        // no such page, so Ping stays selected although pages inserted before it move it from
        // index 1 to index 6.
        EXPECT_EQ(book->GetPageText(static_cast<size_t>(book->GetSelection())), r.selected);
        auto* ip = dynamic_cast<CIPSettingsTab*>(frame->GetPage(CMainWnd::PAGE_IP_SETTINGS));
        ASSERT_TRUE(ip);
        // Entered in the map by hand, because the task table and select() below look up every page
        // there, and this one is the real tab and not a test page.
        pages[CMainWnd::PAGE_IP_SETTINGS] = ip;

        // This PC's and the router's IP settings, once; the Vigor kind has no "ifconfig".
        const auto ipTaskEnabled = [this] {
            // False means either that the task is switched off or that it is not registered yet,
            // so a wait on this alone could end too early. The wait below also asks for a text on
            // the page.
            CPollingTask t;
            return frame->GetLogic().FindTaskByCode(CMD_IFCONFIG, t) && t.m_enabled;
        };
        if (r.ipReport)
        {
            ASSERT_TRUE(guitest::WaitFor([&] { return !ip->IsEmpty() && !ipTaskEnabled(); }, kConnectMs));
            const std::string text = ip->GetValue().utf8_string();
            EXPECT_EQ(text.rfind("Router IP settings:\n\n", 0), 0u) << text;
            EXPECT_NE(text.find("br0: flags=4163<UP,BROADCAST,RUNNING,MULTICAST>  mtu 1500\r\n"
                                "        inet 192.168.10.1  netmask 255.255.255.0"),
                      std::string::npos)
                << text;
            EXPECT_NE(text.find("\nLocal IP settings:\n\n"), std::string::npos) << text;
            EXPECT_NE(text.find("inet 127.0.0.1/8 scope host lo"), std::string::npos) << text;
            EXPECT_NE(text.find("\nLocal routing table:\n\n"), std::string::npos) << text;
        }
        else
        {
            // An absent report gives no event to wait for, so the test waits for the connection
            // and then checks that the page is still empty.
            ASSERT_TRUE(WaitConnected());
            EXPECT_TRUE(ip->IsEmpty());
        }

        // The tasks the creators registered, with their pages as observers; the logic has
        // since run the one-shot task and enabled the access point's.
        const bool wireless = pages.count(CMainWnd::PAGE_WIRELESS) != 0;
        // The state expected after the first results. A one-shot task is off once it has run, so
        // CMD_IFCONFIG is off where the router answered and still on for the Vigor kind. The
        // connection list has period 30 because its page is not the selected one yet.
        const struct
        {
            CMainWnd::PageKind page;
            int code;
            bool enabled, oneShot;
            int64_t period;
        } tasks[] = {
            {CMainWnd::PAGE_SYSLOG, CMD_SYSLOG_MESSAGE, false, false, 0},
            {CMainWnd::PAGE_PERFOMANCE, CMD_RESOURCE_STATE, false, false, 0},
            {CMainWnd::PAGE_CONNECTIONS, CMD_CONN_LIST, true, false, 30},
            {CMainWnd::PAGE_STAT, CMD_IF_STATS, true, false, 0},
            {CMainWnd::PAGE_STAT, CMD_RUN_COMMAND, true, false, 60},
            {CMainWnd::PAGE_USERS, CMD_ARP_TABLE, true, false, 0},
            {CMainWnd::PAGE_USERS, CMD_MAC_FILTER_STATE, true, false, 0},
            {CMainWnd::PAGE_PORT_FORWARD, CMD_PORT_FORWARD_STATE, false, true, 0},
            {CMainWnd::PAGE_IP_SETTINGS, CMD_IFCONFIG, !r.ipReport, true, 0},
            {CMainWnd::PAGE_ADSL, CMD_ADSL_STATS, true, false, 0},
            {CMainWnd::PAGE_WIRELESS, CMD_WIRELESS_STATUS, true, false, 0},
        };
        for (const auto& t : tasks)
        {
            SCOPED_TRACE(t.code);
            CPollingTask task;
            if (!pages.count(t.page))
            {
                // On the plain Linux router, for example, there is no ADSL page, so its task must
                // not exist either; a task without its page would be polled for nobody.
                EXPECT_FALSE(frame->GetLogic().FindTaskByCode(t.code, task)) << "no page, no task";
                continue;
            }
            ASSERT_TRUE(frame->GetLogic().FindTaskByCode(t.code, task));
            // The map holds wxWindow pointers, while the task keeps an IGUIBind pointer. The two
            // bases may lie at different addresses in one object, so the cast is needed to get the
            // pointer that can be compared.
            EXPECT_EQ(task.m_observer, dynamic_cast<IGUIBind*>(pages.at(t.page)));
            EXPECT_EQ(task.m_requestCode, t.code);
            EXPECT_EQ(task.m_levelCode, t.code);
            EXPECT_EQ(task.m_enabled, t.enabled);
            EXPECT_EQ(task.m_oneShot, t.oneShot);
            EXPECT_EQ(task.m_period, t.period);
            EXPECT_EQ(task.m_propertyId, 0);
            // Only test pages record their maxima, so the real IP Settings tab is passed over
            // here.
            if (auto* page = dynamic_cast<CTestPage*>(pages.at(t.page)))
                EXPECT_EQ(page->maxima.at(0), 1u) << "told its maximum before the task was registered";
        }
        if (wireless)
        {
            auto* page = dynamic_cast<CTestPage*>(pages.at(CMainWnd::PAGE_WIRELESS));
            EXPECT_TRUE(guitest::WaitFor(
                [&] { return std::count(page->results.begin(), page->results.end(), CMD_WIRELESS_STATUS) > 0; },
                kConnectMs))
                << "the first connection polls the access point";
        }

        // Page changes.
        const auto select = [&](CMainWnd::PageKind kind) {
            // The index is looked up each time because it depends on which pages this router has.
            // The fatal assertion leaves just this lambda, which must return void for it, and the
            // test itself goes on.
            const int at = book->GetPageIndex(pages.at(kind));
            ASSERT_NE(at, wxNOT_FOUND);
            book->SetSelection(static_cast<size_t>(at));
        };
        // Gives the current period of the connection list task. The lambda returns a value, so it
        // cannot use a fatal assertion; when the task is missing the failure is recorded and the
        // default period comes back.
        const auto period = [this] {
            CPollingTask t;
            EXPECT_TRUE(frame->GetLogic().FindTaskByCode(CMD_CONN_LIST, t));
            return t.m_period;
        };
        const auto help = [this] { return frame->GetHelpPanel()->GetShownPage(); };
        auto* connections = dynamic_cast<CTestPage*>(pages.at(CMainWnd::PAGE_CONNECTIONS));
        const auto lists = [connections] {
            return std::count(connections->results.begin(), connections->results.end(), CMD_CONN_LIST);
        };
        select(CMainWnd::PAGE_CONNECTIONS);
        EXPECT_EQ(period(), 0) << "polled at every pass";
        EXPECT_TRUE(help().Contains(wxS("Connection list")));
        // Access offers no help topic: neither the help nor the polling changes.
        select(CMainWnd::PAGE_USERS);
        EXPECT_EQ(period(), 0);
        EXPECT_TRUE(help().Contains(wxS("Connection list")));
        select(CMainWnd::PAGE_STAT);
        // The period goes 30, 0, 0, 30, 0 through these changes: 0 when Connections is selected,
        // unchanged on Access, and back to 30 on a page with a help topic of its own.
        EXPECT_EQ(period(), 30);
        EXPECT_TRUE(help().Contains(wxS("<b>Bandwidth</b>")));
        // Counted before the way back to Connections, so that a list received afterwards is told
        // apart from the earlier ones.
        const auto before = lists();
        select(CMainWnd::PAGE_CONNECTIONS);
        EXPECT_EQ(period(), 0);
        EXPECT_TRUE(guitest::WaitFor([&] { return lists() > before; }, kConnectMs)) << "the list comes again";

        // IP Settings runs its one-shot task again.
        if (r.ipReport)
            ASSERT_TRUE(guitest::WaitFor([&] { return !ipTaskEnabled(); }, kConnectMs)) << "the refresh's report";
        else
            frame->GetLogic().EnableTask(CMD_IFCONFIG, false);
        // The carriage return ties the match to the end of a command line, so the word in other
        // text is not counted.
        const size_t asked = Count(router.Received(), "ifconfig\r");
        select(CMainWnd::PAGE_IP_SETTINGS);
        EXPECT_EQ(period(), 30);
        EXPECT_TRUE(help().Contains(wxS("<b>IP Settings</b>")));
        if (r.ipReport)
        {
            EXPECT_TRUE(guitest::WaitFor([&] { return Count(router.Received(), "ifconfig\r") > asked; }, kConnectMs))
                << router.Received();
            EXPECT_TRUE(guitest::WaitFor([&] { return !ipTaskEnabled(); }, kConnectMs)) << "and once only";
            // Save writes the report as UTF-8.
            const std::string file = folder.dir + "/ip-settings.txt";
            saveAs = wxString::FromUTF8(file);
            // Cleared just before the command, so that the empty list checked below speaks for
            // this save alone.
            messages.clear();
            Command(wxID_SAVE);
            EXPECT_EQ(testutil::ReadFile(file), ip->GetValue().utf8_string());
            EXPECT_TRUE(messages.empty());
        }
        else
        {
            // The task was switched off by hand above, so finding it on shows that selecting the
            // page enabled it.
            EXPECT_TRUE(ipTaskEnabled());
            EXPECT_FALSE(Enabled(wxID_SAVE)) << "no report, nothing to save";
        }

        // "Show for period" only on the pages with time-window graphs.
        for (size_t i = 0; i < book->GetPageCount(); ++i)
        {
            book->SetSelection(i);
            const std::string caption = book->GetPageText(i).ToStdString();
            // The ADSL caption occurs only with the first router. The shortest and the longest
            // period stand for the whole group of menu commands.
            const bool graphs =
                caption == "Connections" || caption == "Bandwidth" || caption == "ADSL" || caption == "Ping";
            EXPECT_EQ(Enabled(ID_PERIOD_1MIN), graphs) << caption;
            EXPECT_EQ(Enabled(ID_PERIOD_24HOURS), graphs) << caption;
        }

        // A right click on a status bar of no task shows no menu; one of a task does.
        auto* preview = new wxPanel(frame);
        frame->ShowStatusPopupMenu(wxPoint(10, 10), preview);
        EXPECT_TRUE(popups.empty());
        frame->ShowStatusPopupMenu(wxPoint(10, 10), connections);
        EXPECT_EQ(popups.size(), 1u);
        popups.clear();

        // The window goes while the router, the page map and the factory's target are still alive,
        // and the capabilities are cleared so that the next kind of router starts from nothing.
        Close();
        ResetRouterCaps(g_routerCaps);
    }
}

namespace
{
// The Perfomance page as the window makes it, with the counters it showed when the
// first "state" document came.
class CRecordingPerfomanceTab : public CPerfomanceTab
{
public:
    using CPerfomanceTab::CPerfomanceTab;
    void OnText(const wxString& text) override
    {
        // An empty text does not count as a document. The labels are read before the base class
        // changes them, and since Labels() never returns an empty list, an empty "before" safely
        // means "not recorded yet".
        if (!text.empty() && before.empty())
            before = Labels();
        CPerfomanceTab::OnText(text);
    }
    // Flat list, group after group, five rows each: the entry at index 8 is group 1, row 3, which
    // is the memory percentage "78 %" in the expected state.
    std::vector<std::string> Labels() const
    {
        std::vector<std::string> out;
        for (int g = 0; g < CResourceState::GROUP_COUNT; ++g)
            for (size_t r = 0; r < CResourceState::kRows; ++r)
                out.push_back(GetValueLabel(CResourceState::Group(g), r)->GetLabel().ToStdString());
        return out;
    }
    std::vector<std::string> before;
};

// The Bandwidth page as the window makes it, whose clock goes on by 10 s with every
// counter result.
class CSteppingStatTab : public CStatTab
{
public:
    CSteppingStatTab(wxWindow* parent, CPropertyStorage* storage) : CStatTab(parent, storage)
    {
        const int64_t start = SystemGraphTime();
        // Time depends only on the number of counter results, so rates come out the same however
        // fast the test runs: the first result is stamped start + 10, the third start + 30.
        SetClock([this, start] { return start + 10 * stats; });
    }
    void OnResult(const CCommandResult& result) override
    {
        // Counted before the base class handles the result, so that the sample stored there
        // already gets the new time.
        if (result.m_code == CMD_IF_STATS)
            ++stats;
        CStatTab::OnResult(result);
    }
    int stats = 0;
};
} // namespace

TEST_F(CMainWndPeersTest, ThePerfomancePageShowsTheRoutersLevelsAndStateAndItsBarsHaveTheMenu)
{
    CRecordingPerfomanceTab* page = nullptr;
    pageFactory = [&](CMainWnd::PageKind kind, wxWindow* parent) -> wxWindow* {
        if (kind != CMainWnd::PAGE_PERFOMANCE)
            return nullptr;
        return page = new CRecordingPerfomanceTab(&frame->GetLogic(), parent, &frame->GetSettings());
    };
    CPeerRouter router(false, kFixture);
    if (!StartWith(router))
        GTEST_SKIP() << skipReason;
    ASSERT_TRUE(guitest::WaitFor([&] { return page != nullptr; }, kConnectMs)) << Title();
    // The Linux shell measures all four resources.
    for (int id : {PROP_NAT, PROP_MEMORY, PROP_ROUTING, PROP_CPU})
    {
        // The observers of the level tasks are the panels inside the page, one for each property,
        // and not the page itself.
        ASSERT_TRUE(page->GetPanel(id)) << id;
        CPollingTask task;
        ASSERT_TRUE(frame->GetLogic().FindTaskByObserver(page->GetPanel(id), task)) << id;
        EXPECT_EQ(task.m_propertyId, id);
    }

    // The counters of linux26: conntrack max 4096 with 143 objects in use (the
    // Connections page lists 3 of them, so 140 count as leaked), 30200 kB of memory with
    // 6548 kB free, routing cache max 8192 with 52 in use.
    const std::vector<std::string> state = {"4096",  "143",   "140",  "0",    "0", "30200", "23652", "6548",
                                            "78 %",  "0",     "8192", "52",   "0", "0",     "0"};
    // The derived rows follow from the fixture: 143 - 3 = 140 leaked entries, 30200 - 6548 = 23652
    // kB used, and 23652 of 30200 is 78.3, shown as 78 %.
    ASSERT_TRUE(guitest::WaitFor([&] { return page->Labels() == state; }, kConnectMs))
        << testing::PrintToString(page->Labels());
    // The initial labels are zeros padded with blanks, unlike the plain "0" a document brings, so
    // the recording cannot be mistaken for a state already shown.
    EXPECT_EQ(page->before, std::vector<std::string>(15, "         0")) << "before the first document";

    // The report: the four levels as the status bar shows them, without a trailing ", ".
    const auto fields = [this] {
        return StatusField(0) + ", " + StatusField(1) + ", " + StatusField(2) + ", " + StatusField(3);
    };
    static const std::regex levels("NAT: [0-9]+/4096 \\[[0-9]+%\\], Memory: 23652/30200 \\[78%\\], "
                                   "Routing: [0-9]+/8192 \\[[0-9]+%\\], CPU: [0-9]+%");
    ASSERT_TRUE(guitest::WaitFor([&] { return std::regex_match(fields(), levels); }, kConnectMs)) << fields();
    frame->GetSettings().SetBool("applog_perf_enbl", true);
    // Taken directly before the report with no event handling in between; NAT and CPU can change
    // with the next result, and the two texts would then differ.
    const std::string shown = fields();
    frame->ReportPagesStatus();
    std::vector<std::string> statusLines;
    for (const CAppLogEntry& e : frame->GetLogic().GetAppLog().GetEntries())
        if (e.m_status)
            statusLines.push_back(e.GetEventText().ToStdString());
    EXPECT_EQ(statusLines, std::vector<std::string>{shown});
    EXPECT_EQ(page->GetPanel(PROP_MEMORY)->GetBar()->GetPercent(), 78);

    // A right click on the NAT bar: the window's menu for the NAT thresholds.
    ASSERT_TRUE(guitest::ShowAndSettle(frame.get()));
    frame->GetNotebook()->SetSelection(static_cast<size_t>(frame->GetNotebook()->GetPageIndex(page)));
    guitest::ProcessEvents();
    const wxRect bar = page->GetPanel(PROP_NAT)->GetBar()->GetScreenRect();
    // Makes sure the bar was really laid out, so that a click on its centre hits it.
    ASSERT_GT(bar.height, 20);
    popups.clear();
    wxUIActionSimulator sim;
    sim.MouseMove(bar.x + bar.width / 2, bar.y + bar.height / 2);
    sim.MouseClick(wxMOUSE_BTN_RIGHT);
    ASSERT_TRUE(guitest::WaitFor([this] { return !popups.empty(); }));
    EXPECT_EQ(popups.front(), (std::vector<std::string>{"5123 Refresh | Refresh Now", "6007 Configure | Configure"}));
    optionPages.clear();
    // The menu was only recorded, so the chosen command is sent here. It must open the options for
    // the bar that was clicked, which means the window has remembered the property since the
    // click.
    Command(ID_CONFIGURE);
    EXPECT_EQ(optionPages, (std::vector<int>{PROP_NAT}));
}

TEST_F(CMainWndPeersTest, TheBandwidthPageShowsTheRoutersInterfacesRatesAndPing)
{
    // The traffic fixture over linux26, its counters stepping by the same amounts at
    // every read: ppp0 receives 125000 bytes and sends 1000.
    namespace fs = std::filesystem;
    const std::string dir = folder.dir + "/fixtures";
    fs::create_directories(dir);
    fs::copy(VELMORA_TESTS_DIR "/fixtures/linux26", dir + "/linux26", fs::copy_options::recursive);
    fs::copy(VELMORA_TESTS_DIR "/fixtures/traffic", dir + "/router", fs::copy_options::recursive);
    // What each read adds to the counters, in the layout of /proc/net/dev: two header lines, then
    // one line per interface with received bytes first and sent bytes ninth. For ppp0 that gives
    // 125000 and 1000.
    testutil::WriteFile(dir + "/router/steps/net-dev.txt", "\n\n    lo: 10 0 0 0 0 0 0 0 10\n  eth0: 500 0 0 0 0 0 0 0 500\n"
                                                          "   br0: 0\n   wl0: 0\n  ppp0: 125000 90 0 0 0 0 0 0 1000 9\n");
    CRouterShellOptions shell;
    shell.fixture = dir + "/router";
    shell.login = CRouterShellOptions::Login::LoginPassword;
    shell.password = "linux-pw";
    {
        CPropertyStorage store(&config, nullptr);
        store.Load();
        // Stored before StartWith, so the window finds the values when it loads its settings. Only
        // the receive colour is set, which leaves the transmit colour to show the default.
        store.SetString("gui_rtt_host", wxS("192.0.2.1")); // the address the fixture's ping answers
        store.SetString("clr_recv", wxS("rgb(10, 20, 30)"));
    }
    CSteppingStatTab* page = nullptr;
    pageFactory = [&](CMainWnd::PageKind kind, wxWindow* parent) -> wxWindow* {
        if (kind != CMainWnd::PAGE_STAT)
            return nullptr;
        return page = new CSteppingStatTab(parent, &frame->GetSettings());
    };
    CPeerRouter router(false, shell);
    if (!StartWith(router))
        GTEST_SKIP() << skipReason;
    // The page is null until the window has made it, hence the first test. Three results give at
    // least the two differences compared below.
    ASSERT_TRUE(guitest::WaitFor([&] { return page && page->stats >= 3; }, kConnectMs)) << Title();

    std::vector<std::string> items;
    for (unsigned i = 0; i < page->GetInterfaceBox()->GetCount(); ++i)
        items.push_back(page->GetInterfaceBox()->GetString(i).ToStdString());
    EXPECT_EQ(items, (std::vector<std::string>{"lo", "eth0", "br0", "wl0", "ppp0"}));
    EXPECT_EQ(page->GetInterfaceBox()->GetStringSelection(), wxS("ppp0"));
    EXPECT_EQ(page->GetTraficGraph()->GetShownInterface(), wxS("ppp0"));

    // 125000 bytes in 10 s are 100 kbit/s, 1000 bytes 800 bit/s; the totals are the
    // newest counters (1.42 GiB, 171.7 MiB).
    std::vector<std::string> labels;
    // The order is receive rate, receive total, send rate, send total. 125000 * 8 / 10 = 100000
    // bits/s and 1000 * 8 / 10 = 800 bits/s; a few more steps are too small to change the rounded
    // totals.
    for (int i = 0; i < 4; ++i)
        labels.push_back(page->GetValueLabel(i)->GetLabel().ToStdString());
    EXPECT_EQ(labels, (std::vector<std::string>{"100.0 kbit/s", "1.4 GiB", "800 bits/s", "171.7 MiB"}));
    const GraphSamples& ppp = page->GetTraficGraph()->GetRecvSeries().at(wxS("ppp0")).Samples();
    ASSERT_GE(ppp.size(), 3u);
    // Samples are stored newest first, so each one minus its successor is positive. Writing i + 1
    // < size() avoids subtracting from an unsigned size. The exact 10 s come from the stepping
    // clock.
    for (size_t i = 0; i + 1 < ppp.size(); ++i)
    {
        EXPECT_EQ(ppp[i].value - ppp[i + 1].value, 125000u) << i;
        EXPECT_EQ(ppp[i].time - ppp[i + 1].time, 10) << i;
    }
    EXPECT_EQ(page->GetTraficGraph()->GetRecvColour(), wxColour(10, 20, 30)) << "the stored colour";
    EXPECT_EQ(page->GetTraficGraph()->GetTransmColour(), wxColour(255, 128, 128)) << "the default";

    // The router's ping of the stored address: 11.871/12.109/12.402 ms.
    ASSERT_TRUE(guitest::WaitFor([&] { return page->GetLastRtt() == 12; }, kConnectMs)) << router.Received();
    EXPECT_EQ(page->GetLastJitter(), 0u);
    EXPECT_NE(router.Received().find("/bin/ping -c 3 192.0.2.1\r"), std::string::npos);
    const auto& rtt = page->GetRttGraph()->GetSeries().at(wxS("RTT")).Samples();
    EXPECT_EQ(rtt.front().value, 12u);
}

TEST_F(CMainWndPeersTest, TheAccessPageListsTheARPTableAndTheStationsOfTheWirelessPage)
{
    const std::string dir = folder.dir + "/fixtures";
    std::filesystem::create_directories(dir);
    CRouterShellOptions o;
    o.fixture = LinuxWithADSLAndWireless(dir);
    o.login = CRouterShellOptions::Login::LoginPassword;
    o.password = "linux-pw";
    CPeerRouter router(false, o);
    if (!StartWith(router))
        GTEST_SKIP() << skipReason;
    ASSERT_TRUE(WaitConnected()) << Title();
    // The window's own pages.
    ASSERT_TRUE(guitest::WaitFor(
        [this] { return frame->GetPage(CMainWnd::PAGE_USERS) && frame->GetPage(CMainWnd::PAGE_WIRELESS); },
        kConnectMs));
    auto* access = dynamic_cast<CUsersTab*>(frame->GetPage(CMainWnd::PAGE_USERS));
    auto* wireless = dynamic_cast<CWirelessTab*>(frame->GetPage(CMainWnd::PAGE_WIRELESS));
    ASSERT_TRUE(access && wireless);
    // Finds a client by its exact address text and returns the type column. An unknown address
    // gives an empty string, which matches no expected type, so the wait below simply goes on.
    const auto type = [access](const std::string& mac) {
        for (const CLanClient& c : access->GetClients().GetAll())
            if (c.m_mac == mac)
                return CLanClients::CellText(c, 2).ToStdString();
        return std::string();
    };
    // The stations of the AR7 table, one of them written in lower case, become wireless
    // clients once the ARP pass and the next station list came; the ARP rows are wired.
    EXPECT_TRUE(guitest::WaitFor(
        [&] {
            return type("00:11:22:33:44:55") == "Wireless" && type("00:0F:B5:3C:12:AB") == "Wireless" &&
                   type("00:13:CE:7A:01:FE") == "Wireless" && type("00:1B:63:C4:7E:10") == "Ethernet";
        },
        kConnectMs))
        << router.Received();
    EXPECT_EQ(type("00:25:9C:01:02:03"), "Ethernet");
    // Three stations and two wired clients. A station entered twice because of its lower-case
    // spelling would make the total larger.
    EXPECT_EQ(access->GetClients().GetAll().size(), 5u);
    EXPECT_EQ(wireless->GetStations().GetAll().size(), 3u);
    EXPECT_TRUE(Logged("Ethernet LAN client detected, IP:192.168.10.20, MAC:00:1B:63:C4:7E:10"));
}

TEST_F(CMainWndPeersTest, TheMacListsReachTheRouterWithOnlyValidAddressesAndTheLastListLast)
{
    {
        // A stored list may hold what no dialog lets through.
        CPropertyStorage store(&config, nullptr);
        store.Load();
        CMACList white(CMACList::WHITE_LIST);
        for (const char* mac : {"00:1B:47:01:AE:CE", "00:1b:47:01:ae:cf;reboot"})
        {
            CMACEntry e(true);
            e.m_mac = mac;
            white.m_entries.push_back(e);
        }
        // Saved straight to the storage, past the checks of the dialogs, and before the start,
        // because the list is applied as soon as the router is connected. The second entry carries
        // a shell command after its address.
        store.SaveMacList(white);
    }
    CPeerRouter router(false, kFixture);
    if (!StartWith(router))
        GTEST_SKIP() << skipReason;
    ASSERT_TRUE(WaitConnected()) << Title();
    ASSERT_TRUE(guitest::WaitFor([this] { return frame->GetPage(CMainWnd::PAGE_USERS) != nullptr; }, kConnectMs));
    auto* access = dynamic_cast<CUsersTab*>(frame->GetPage(CMainWnd::PAGE_USERS));
    ASSERT_TRUE(access);
    // Collects error texts instead of showing a message box, which would wait for a user. It has
    // to be installed before the drop.
    access->GetMacLists().GetHooks().error = [this](const wxString& text, const wxString&) {
        messages.push_back(text.ToStdString());
    };
    // applied at the connection
    ASSERT_TRUE(guitest::WaitFor(
        [&] { return router.Received().find("--mac-source 00:1B:47:01:AE:CE -j RETURN") != std::string::npos; },
        kConnectMs))
        << router.Received();

    auto* target = dynamic_cast<wxTextDropTarget*>(access->GetMacPanel(CMACList::BLACK_LIST)->GetList()->GetDropTarget());
    ASSERT_TRUE(target);
    // Three lines: a complete client row, one without an address, and one whose address is in
    // lower case with other text behind it. The drop must take two addresses, without a message,
    // and pass the second on in upper case.
    EXPECT_TRUE(target->OnDropText(
        5, 5, wxS("192.168.10.20\t00:1B:63:C4:7E:10\tEthernet\r\nno address\r\n00:25:9c:01:02:03:;reboot\r\n")));
    EXPECT_TRUE(messages.empty()) << testing::PrintToString(messages);
    // The White List's script, then the Black List's: the rules the router is left with
    // (after its last flush of the chain) hold both new addresses.
    const auto lastRules = [&router] {
        // Everything from the last flush of the chain onwards, since a flush removes the rules
        // sent before it. Without any flush the result is empty and matches nothing.
        const std::string received = router.Received();
        const size_t flush = received.rfind("iptables -t mangle -F ");
        return flush == std::string::npos ? std::string() : received.substr(flush);
    };
    // (each script ends with the chain's closing RETURN)
    ASSERT_TRUE(guitest::WaitFor(
        [&] {
            // Three flushes: one script at the connection and two after the drop. The closing rule
            // has no condition between the chain name and -j, so a white-list rule with
            // --mac-source does not match, and a script received only in part does not end the
            // wait.
            static const std::regex closing("iptables -t mangle -A \\S+ -j RETURN\\s");
            return Count(router.Received(), "iptables -t mangle -F ") == 3 &&
                   std::regex_search(lastRules(), closing);
        },
        kConnectMs))
        << router.Received();
    const std::string rules = lastRules();
    EXPECT_NE(rules.find("--mac-source 00:1B:63:C4:7E:10 -j DROP"), std::string::npos) << rules;
    EXPECT_NE(rules.find("--mac-source 00:25:9C:01:02:03 -j DROP"), std::string::npos) << rules;
    const std::string received = router.Received();
    // The loose pattern picks up whatever follows the option, and the strict one judges it.
    // Searching with the strict pattern alone would pass over a malformed address unnoticed. The
    // iterator refers to both the text and the pattern, so both need to be named objects.
    static const std::regex source("--mac-source (\\S+)");
    static const std::regex strict("([0-9A-F]{2}:){5}[0-9A-F]{2}");
    size_t sources = 0;
    for (auto it = std::sregex_iterator(received.begin(), received.end(), source); it != std::sregex_iterator(); ++it)
    {
        ++sources;
        EXPECT_TRUE(std::regex_match((*it)[1].str(), strict)) << (*it)[1].str();
    }
    // Makes sure that the loop above really had addresses to check.
    EXPECT_GE(sources, 5u);
    // Searches everything received since the login and not just the last rules, so the scripts
    // sent earlier are covered too.
    EXPECT_EQ(received.find("reboot"), std::string::npos) << "nothing but the addresses";
    EXPECT_EQ(received.find("ae:cf"), std::string::npos);
    EXPECT_TRUE(Logged("MAC access list applied"));
}
