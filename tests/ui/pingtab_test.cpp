// The Ping page: counting failures, the host list's generations, the actions, and the
// page pinging 127.0.0.1 for real with its graphs fed and its hosts stored.

#include "pages/pingactions.h"
#include "pages/pingdatadlg.h"
#include "pages/pinghosts.h"
#include "pages/pingtab.h"

#include "logic/pingengine.h"
#include "session/routercaps.h"
#include "peers/peerrouter.h"
#include "peers/pingnamespace.h"
#include "ui/levelgraph.h"
#include "ui/logctrl.h"
#include "ui/mainwndtestutil.h"

#include <gtest/gtest.h>

#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>
#include <wx/choice.h>
#include <wx/uiaction.h>

namespace
{
// Checks how ping results become actions, from the bare counter up to a real window and a peer
// router. A result enters CPingHosts through StoreResult, which counts it against its host;
// TakeResult then hands the window a verdict, and CPingActions carries that verdict out through
// replaceable callbacks. The generation number ties the steps together, since a result stamped
// with an older one than the list's is dropped at either step. The tests that need a namespace or
// a peer router are skipped where these cannot start.
CPingResult Result(bool ok, uint64_t generation, int64_t time = 100)
{
    CPingResult r;
    r.m_ok = ok ? 1 : 0;
    r.m_rtt = ok ? 3 : 0;
    r.m_time = time;
    r.m_generation = generation;
    return r;
}

CPingData Host(const char* name, int action, int count)
{
    CPingData h;
    h.m_host = name;
    h.m_action = action;
    h.m_actCount = count;
    return h;
}

// The actions a sequence of results fires: 'f' failed, 'o' ok.
std::string Fired(int threshold, int action, const std::string& results)
{
    CPingData h = Host("h", action, threshold);
    std::string out;
    for (char c : results)
        out += CPingHosts::CountResult(h, Result(c == 'o', 0)) ? '!' : '.';
    return out;
}
} // namespace

TEST(PingHosts, FailuresInARowFireTheActionOnceAndStartAgain)
{
    // With a threshold of 3 the third failure fires and the run restarts at zero, so the sixth
    // fires next and the seventh is the first of a new run. In the second string the success in
    // third place wipes out the two failures before it.
    EXPECT_EQ(Fired(3, CPingHosts::ACTION_REBOOT, "fffffff"), "..!..!.");
    EXPECT_EQ(Fired(3, CPingHosts::ACTION_REBOOT, "ffofff"), ".....!");
    // A threshold of 0 fires on successes too, so each of the three results is a hit. ACTION_NONE
    // and the unknown action 9 stay quiet even when their threshold of 1 is reached.
    EXPECT_EQ(Fired(0, CPingHosts::ACTION_RUN, "ofo"), "!!!");
    EXPECT_EQ(Fired(1, CPingHosts::ACTION_NONE, "ff"), "..");
    EXPECT_EQ(Fired(1, 9, "f"), ".");
    CPingData h = Host("h", CPingHosts::ACTION_SCRIPT, 2);
    // Firing restarts the run but not the total: two failures at a threshold of 2 leave
    // m_totalFailures at 2. m_lastAction takes the time of the result that fired, 60, not that of
    // the first failure, 50.
    CPingHosts::CountResult(h, Result(false, 0, 50));
    CPingHosts::CountResult(h, Result(false, 0, 60));
    EXPECT_EQ(h.m_totalFailures, 2);
    EXPECT_EQ(h.m_lastAction, 60);
    EXPECT_EQ(CPingHosts::CellText(h, 4), "2");
    EXPECT_EQ(CPingHosts::CellText(h, 5), "Script");
    EXPECT_FALSE(CPingHosts::CellText(h, 6).empty());
    // An action number outside the known ones shows as None, and cell 6 stays blank until an
    // action has fired.
    EXPECT_EQ(CPingHosts::CellText(Host("h", 7, 1), 5), "None");
    EXPECT_EQ(CPingHosts::CellText(Host("h", 0, 1), 6), "");
}

TEST(PingHosts, AResultOfAnOlderListOrAGoneHostIsDropped)
{
    CPingHosts hosts;
    std::vector<CPingData> list = hosts.Assign({Host("a", 1, 1), Host("b", 1, 1)});
    const uint64_t first = hosts.GetGeneration();
    EXPECT_EQ(list[1].m_generation, first);
    // in flight while "a" is removed: the index now names "b"
    ASSERT_TRUE(hosts.Remove(0, list));
    EXPECT_FALSE(hosts.StoreResult(0, Result(false, first)));
    EXPECT_FALSE(hosts.StoreResult(1, Result(false, hosts.GetGeneration()))) << "out of range";
    ASSERT_TRUE(hosts.StoreResult(0, Result(false, hosts.GetGeneration())));
    CPingVerdict v;
    // TakeResult hands over a stored result a single time, which keeps one ping from firing its
    // action twice. The threshold of b is 1, so this first counted failure already carries the
    // reboot.
    ASSERT_TRUE(hosts.TakeResult(0, v));
    EXPECT_EQ(v.m_host, "b");
    EXPECT_EQ(v.m_action, CPingHosts::ACTION_REBOOT);
    EXPECT_FALSE(hosts.TakeResult(0, v)) << "handled once";
    // stored, then the list changed before the window took it
    ASSERT_TRUE(hosts.StoreResult(0, Result(false, hosts.GetGeneration())));
    // Add moves the generation on as Remove does, so a result waiting in the store is lost instead
    // of being charged to a list it was not measured for.
    hosts.Add(Host("c", 0, 1));
    EXPECT_FALSE(hosts.TakeResult(0, v));
}

TEST(PingActions, EachActionAsked)
{
    std::vector<std::string> calls;
    CPingActions::Targets t;
    t.reboot = [&](const wxString& s) { calls.push_back("reboot " + s.ToStdString()); };
    t.sendExec = [&](const wxString& s) { calls.push_back("exec " + s.ToStdString()); };
    t.sendScript = [&](const wxString& s) { calls.push_back("script " + s.ToStdString()); };
    t.log = [&](const wxString& s) { calls.push_back("log " + s.ToStdString()); };
    t.start = [&](const std::vector<wxString>& argv) {
        calls.push_back("start " + argv.at(0).ToStdString() + " " + std::to_string(argv.size()));
        return true;
    };
    CPingActions actions(t);
    const wxString empty = wxFileName::CreateTempFileName(wxS("/tmp/velmora-ping"));
    const wxString script = wxFileName::CreateTempFileName(wxS("/tmp/velmora-ping"));
    wxFFile(script, "w").Write(wxS("echo one\necho two\n"));
    // The wanted strings join the calls with a bar in the order made: the action first, its log
    // line second. A missing path, an empty file or an unreadable one leaves just the log line.
    const struct
    {
        int action;
        wxString file;
        std::string want;
    } cases[] = {
        {1, wxString(), "reboot Router rebooted by Ping, host:h"},
        {2, wxString(), "exec " + CPingActions::ReconnectExec().ToStdString() + "|log Ping Modem reconnect Action fired, host:hDone!"},
        {3, wxString(), "log Ping Script Action fired, host:h. Failed, empty file path."},
        {3, empty, "log Ping Script Action fired, host:h. Failed, empty script file."},
        {3, wxS("/nonexistent/x"), "log Ping Script Action fired, host:h. Failed"},
        {3, script, "script echo one\necho two\n|log Ping Script Action fired, host:h. Done!"},
        {4, wxString(), "log Ping Run Action fired,, host:h. Failed, empty file path"},
        {4, wxS("/a b;c"), "start /a b;c 1|log Ping Run Action fired,, host:h. Done!"},
        {0, wxString(), ""},
    };
    for (const auto& c : cases)
    {
        calls.clear();
        CPingVerdict v;
        v.m_host = wxS("h");
        v.m_action = c.action;
        v.m_file = c.file;
        actions.Run(v);
        std::string joined;
        for (const std::string& s : calls)
            joined += (joined.empty() ? "" : "|") + s;
        EXPECT_EQ(joined, c.want) << c.action;
    }
    wxRemoveFile(empty);
    wxRemoveFile(script);
    EXPECT_NE(CPingActions::ReconnectExec().Find(wxS("<exec_item id=\"start\" value=\"\">connection --up</exec_item>")),
              wxNOT_FOUND)
        << CPingActions::ReconnectExec();
}

TEST(PingActions, AProgramIsStartedWithoutAShell)
{
    // A path with a blank and a ";" is one program, its only argument its own path.
    const wxString dir = wxFileName::CreateTempFileName(wxS("/tmp/velmora-run"));
    wxRemoveFile(dir);
    ASSERT_TRUE(wxMkdir(dir));
    const wxString program = dir + wxS("/run me;touch hacked");
    const wxString record = dir + wxS("/args");
    // The script prints its own path and then its arguments, a bar after each, so an extra
    // argument would show as a second field.
    wxFFile(program, "w").Write(wxS("#!/bin/sh\nprintf '%s|' \"$0\" \"$@\" > '") + record + wxS("'\n"));
    ASSERT_EQ(chmod(program.utf8_str(), 0755), 0);
    ASSERT_TRUE(CPingActions::StartProgram({program}));
    wxString got;
    // The record is polled for up to 4 seconds, 200 turns of 20 ms. The shell creates it before
    // printf fills it, so the loop goes on until the text is there, not merely the file.
    for (int i = 0; i < 200 && got.empty(); ++i)
    {
        wxMilliSleep(20);
        if (wxFileExists(record))
            wxFFile(record).ReadAll(&got);
    }
    EXPECT_EQ(got, program + wxS("|"));
    // A shell would have split the name at the semicolon and run touch, leaving this file in the
    // working directory.
    EXPECT_FALSE(wxFileExists(wxS("hacked")));
    wxFileName::Rmdir(dir, wxPATH_RMDIR_RECURSIVE);
}

namespace
{
class CPingPageTest : public CMainWndTest
{
};
} // namespace

TEST_F(CPingPageTest, PingsLoopbackFeedsTheGraphsAndStoresItsHosts)
{
    StoreConnection(wxS("192.168.1.1"), 23);
    Make();
    frame->Start();
    CPingTab* page = dynamic_cast<CPingTab*>(frame->GetPage(CMainWnd::PAGE_PING));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetHelpTopic(), 9);
    EXPECT_TRUE(page->HasTimeRange());
    EXPECT_EQ(page->GetTimeRange(), 300);
    EXPECT_TRUE(page->GetEngine()->IsRunning() || guitest::WaitFor([&] { return page->GetEngine()->IsRunning(); }));
    std::vector<std::string> logged;
    CPingActions::Targets t;
    t.log = [&](const wxString& s) { logged.push_back(s.ToStdString()); };
    t.reboot = [&](const wxString& s) { logged.push_back("reboot " + s.ToStdString()); };
    page->SetActionTargets(t);
    int dialogs = 0;
    // The runner stands in for the modal dialog: it fills the fields, accepts and returns wxID_OK,
    // so AddHost goes on without a user. Accept has to come before the return, because it is what
    // copies the fields into the record.
    page->SetDialogRunner([&](CPingDataDlg& dialog) {
        ++dialogs;
        EXPECT_EQ(dialog.GetTitle(), "Add new server to Ping");
        dialog.GetHostField()->ChangeValue(wxS("127.0.0.1"));
        dialog.GetIntervalField()->SetValue(1);
        dialog.GetCountField()->SetValue(0);
        EXPECT_TRUE(dialog.CanAccept());
        dialog.Accept();
        return int(wxID_OK);
    });
    page->AddHost();
    ASSERT_EQ(dialogs, 1);
    ASSERT_EQ(page->GetHosts().GetCount(), 1u);
    EXPECT_EQ(page->GetList()->GetItemCount(), 1);
    ASSERT_TRUE(guitest::WaitFor([&] { return page->GetRoundTripGraph()->GetSeries().count(wxS("127.0.0.1")) == 1 &&
                                              !page->GetRoundTripGraph()->GetSeries().at(wxS("127.0.0.1")).Samples().empty(); },
                                 10000));
    EXPECT_EQ(page->GetJitterGraph()->GetSeries().count(wxS("127.0.0.1")), 1u);
    CPingData stored;
    ASSERT_TRUE(page->GetHosts().GetHost(0, stored));
    EXPECT_EQ(stored.m_totalFailures, 0) << "loopback answers";
    // Stored and read back.
    const std::vector<CPingData> back = frame->GetSettings().LoadPing();
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].m_host, "127.0.0.1");
    EXPECT_EQ(back[0].m_interval, 1);
    EXPECT_EQ(back[0].m_actCount, 0);
}

namespace
{
// The page's counting behind the real engine: ping rounds one by one in a namespace.
class CHostsObserver : public CPingEngineObserver
{
public:
    explicit CHostsObserver(CPingHosts& hosts) : m_hosts(hosts) {}
    void OnPingResult(int index, const CPingResult& result) override { m_hosts.StoreResult(index, result); }
    CPingHosts& m_hosts;
};

// Brings the counters of the rounds back as one string. If the namespace cannot be run, the text
// begins with "failed: ", which the caller looks for to skip the test.
std::string RoundsInNamespace(bool ignoreEchoes, int rounds)
{
    pingns::Setup setup;
    setup.ignoreEchoes = ignoreEchoes;
    std::string result, error;
    const bool ran = pingns::Run(
        setup,
        [rounds] {
            CPingHosts hosts;
            CPingData host = Host("127.0.0.1", CPingHosts::ACTION_RUN, 2);
            host.m_file = wxS("/bin/true");
            const std::vector<CPingData> list = hosts.Assign({host});
            // Declared in this order, engine, observer and hosts are destroyed in reverse, so the
            // engine is gone before the things it reports to.
            CHostsObserver observer(hosts);
            CPingEngine engine(&observer);
            engine.SetHosts(list);
            int started = 0;
            CPingActions::Targets t;
            t.start = [&](const std::vector<wxString>&) { return ++started > 0; };
            CPingActions actions(t);
            int handled = 0;
            for (int i = 0; i < rounds; ++i)
            {
                engine.PingHost(list[0], 0);
                CPingVerdict v;
                if (hosts.TakeResult(0, v))
                {
                    ++handled;
                    actions.Run(v);
                }
            }
            CPingData after;
            hosts.GetHost(0, after);
            return "handled " + std::to_string(handled) + " failures " + std::to_string(after.m_totalFailures) +
                   " started " + std::to_string(started);
        },
        &result, &error, 30000);
    return ran ? result : "failed: " + error;
}
} // namespace

TEST(PingHosts, AHostThatNeverAnswersRunsItsActionAfterTheFailuresInARow)
{
    const std::string silent = RoundsInNamespace(true, 2);
    if (silent.rfind("failed: ", 0) == 0)
        GTEST_SKIP() << silent;
    // The threshold is 2, so the second silent round starts the program once; both rounds are
    // handled, fired or not. With echoes answered the same two rounds are handled with no failure.
    EXPECT_EQ(silent, "handled 2 failures 2 started 1");
    EXPECT_EQ(RoundsInNamespace(false, 2), "handled 2 failures 0 started 0");
}

namespace
{
class CPingRouterTest : public CMainWndTest
{
protected:
    ~CPingRouterTest() override { Close(); }
};
} // namespace

TEST_F(CPingRouterTest, RebootAndScriptActionsReachTheRouterOnce)
{
    CPeerRouter router(false, "linux26");
    if (!router.Start())
        GTEST_SKIP() << router.Reason();
    const wxString script = wxFileName::CreateTempFileName(wxS("/tmp/velmora-ping"));
    wxFFile(script, "w").Write(wxS("echo pingscript-ran\n"));
    {
        // The hosts have to be in the configuration before the window is made and started, because
        // that is where the page gets them. Their order gives the indexes used below: 0 reboots, 1
        // runs the script.
        CPropertyStorage store(&config, nullptr);
        store.Load();
        // Paused hosts: only the results below count.
        CPingData reboot = Host("10.9.9.1", CPingHosts::ACTION_REBOOT, 2);
        reboot.m_status = 1;
        CPingData run = Host("10.9.9.2", CPingHosts::ACTION_SCRIPT, 1);
        run.m_status = 1;
        run.m_file = script;
        store.SavePing({reboot, run});
    }
    StoreConnection(wxS("127.0.0.1"), router.Port(), router.Proto(), router.User(), router.Password());
    Make(false);
    frame->Start();
    ASSERT_TRUE(guitest::WaitFor([this] { return Title() == "Velmora[Connected to 127.0.0.1]"; }, 60000)) << Title();
    CPingTab* page = dynamic_cast<CPingTab*>(frame->GetPage(CMainWnd::PAGE_PING));
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->GetHosts().GetCount(), 2u);
    const uint64_t generation = page->GetHosts().GetGeneration();
    // Feeds a failure in by the engine's own entry point, then lets pending events run so that the
    // window handles it before the next one is stored.
    auto fail = [&](int index) {
        page->OnPingResult(index, Result(false, generation, static_cast<int64_t>(std::time(nullptr))));
        guitest::ProcessEvents();
    };
    // Host 1 has a threshold of 1 and fires at once, while host 0 needs 2 and fires on the third
    // call. The failure of host 1 in between must not disturb the run of host 0.
    fail(0);
    fail(1);
    fail(0);
    page->OnPingResult(0, Result(false, generation - 1)); // of an older list
    guitest::ProcessEvents();
    auto count = [&](const std::string& what) {
        const std::string received = router.Received();
        size_t n = 0;
        for (size_t at = received.find(what); at != std::string::npos; at = received.find(what, at + 1))
            ++n;
        return n;
    };
    EXPECT_TRUE(guitest::WaitFor([&] { return count("reboot") > 0 && count("echo pingscript-ran") > 0; }, 20000))
        << router.Received();
    // The condition is never met, so this simply lets a second pass, time for an unwanted second
    // command to show before the exact counts are compared.
    guitest::WaitFor([] { return false; }, 1000);
    EXPECT_EQ(count("reboot"), 1u);
    EXPECT_EQ(count("echo pingscript-ran"), 1u);
    EXPECT_TRUE(Logged("Ping Script Action fired, host:10.9.9.2. Done!"));
    EXPECT_TRUE(Logged("Router rebooted by Ping, host:10.9.9.1"));
    CPingData host;
    ASSERT_TRUE(page->GetHosts().GetHost(0, host));
    EXPECT_EQ(host.m_totalFailures, 2);
    EXPECT_NE(host.m_lastAction, -1);
    EXPECT_FALSE(page->GetItemText(0, 6).empty());
    wxRemoveFile(script);
}

TEST(PingDataDlg, TypedHostAndActionDecideOkAndFillTheRecord)
{
    VELMORA_REQUIRE_DISPLAY();
    g_routerCaps.ADSL = false;
    CPingData data;
    data.m_action = CPingHosts::ACTION_RUN;
    data.m_status = 1;
    auto* dialog = new CPingDataDlg(nullptr, wxS("Edit Ping settings"), data);
    // Reconnect only with an ADSL modem.
    wxChoice* actions = dialog->GetActionChoice();
    std::vector<std::string> names;
    for (unsigned i = 0; i < actions->GetCount(); ++i)
        names.push_back(actions->GetString(i).ToStdString());
    EXPECT_EQ(names, (std::vector<std::string>{"None", "Reboot", "Script", "Run"}));
    // With Reconnect left out, Run sits at position 3 although its action number is 4, so the
    // position in the list cannot be used as the action.
    EXPECT_EQ(dialog->GetSelectedAction(), CPingHosts::ACTION_RUN);
    EXPECT_EQ(dialog->GetStatusChoice()->GetSelection(), 1);
    ASSERT_TRUE(guitest::ShowAndSettle(dialog));
    // The enabled state is worked out in update-UI handlers, so they are run by hand here rather
    // than waiting for idle time.
    auto okEnabled = [&] {
        dialog->UpdateWindowUI(wxUPDATE_UI_RECURSE);
        return dialog->FindWindow(wxID_OK)->IsEnabled();
    };
    EXPECT_FALSE(okEnabled()) << "no host";
    dialog->GetHostField()->SetFocus();
    guitest::ProcessEvents();
    wxUIActionSimulator sim;
    sim.Text("10.0.0.5");
    ASSERT_TRUE(guitest::WaitFor([&] { return dialog->GetHostField()->GetValue() == "10.0.0.5"; }));
    EXPECT_FALSE(okEnabled()) << "Run without a file";
    EXPECT_TRUE(dialog->FindWindow(CPingDataDlg::ID_PATH)->IsEnabled());
    dialog->GetPathField()->ChangeValue(wxS("/bin/true"));
    EXPECT_TRUE(okEnabled());
    // SetSelection and ChangeValue send no events, so OK has to be decided from what the controls
    // hold at the moment.
    actions->SetSelection(0);
    dialog->GetPathField()->ChangeValue(wxString());
    EXPECT_TRUE(okEnabled()) << "no file needed";
    EXPECT_FALSE(dialog->FindWindow(CPingDataDlg::ID_PATH)->IsEnabled());
    if (const char* dir = std::getenv("VELMORA_UI_SHOTS"))
        guitest::SaveScaledPng(guitest::GrabScreen(dialog->GetScreenRect()), 1, std::string(dir) + "/pingdatadlg.png");
    dialog->Accept();
    EXPECT_EQ(data.m_host, "10.0.0.5");
    EXPECT_EQ(data.m_action, 0);
    EXPECT_EQ(data.m_status, 1);
    dialog->Destroy();
}
