// The Ping page: counting failures, the host list's generations, the actions, and the
// page pinging 127.0.0.1 for real with its graphs fed and its hosts stored.

#include "pages/pingactions.h"
#include "pages/pingdatadlg.h"
#include "pages/pinghosts.h"
#include "pages/pingtab.h"

#include "logic/pingengine.h"
#include "ui/levelgraph.h"
#include "ui/logctrl.h"
#include "ui/mainwndtestutil.h"

#include <gtest/gtest.h>

#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>

namespace
{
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
    EXPECT_EQ(Fired(3, CPingHosts::ACTION_REBOOT, "fffffff"), "..!..!.");
    EXPECT_EQ(Fired(3, CPingHosts::ACTION_REBOOT, "ffofff"), ".....!");
    EXPECT_EQ(Fired(0, CPingHosts::ACTION_RUN, "ofo"), "!!!");
    EXPECT_EQ(Fired(1, CPingHosts::ACTION_NONE, "ff"), "..");
    EXPECT_EQ(Fired(1, 9, "f"), ".");
    CPingData h = Host("h", CPingHosts::ACTION_SCRIPT, 2);
    CPingHosts::CountResult(h, Result(false, 0, 50));
    CPingHosts::CountResult(h, Result(false, 0, 60));
    EXPECT_EQ(h.m_totalFailures, 2);
    EXPECT_EQ(h.m_lastAction, 60);
    EXPECT_EQ(CPingHosts::CellText(h, 4), "2");
    EXPECT_EQ(CPingHosts::CellText(h, 5), "Script");
    EXPECT_FALSE(CPingHosts::CellText(h, 6).empty());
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
    ASSERT_TRUE(hosts.TakeResult(0, v));
    EXPECT_EQ(v.m_host, "b");
    EXPECT_EQ(v.m_action, CPingHosts::ACTION_REBOOT);
    EXPECT_FALSE(hosts.TakeResult(0, v)) << "handled once";
    // stored, then the list changed before the window took it
    ASSERT_TRUE(hosts.StoreResult(0, Result(false, hosts.GetGeneration())));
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
    wxFFile(program, "w").Write(wxS("#!/bin/sh\nprintf '%s|' \"$0\" \"$@\" > '") + record + wxS("'\n"));
    ASSERT_EQ(chmod(program.utf8_str(), 0755), 0);
    ASSERT_TRUE(CPingActions::StartProgram({program}));
    wxString got;
    for (int i = 0; i < 200 && got.empty(); ++i)
    {
        wxMilliSleep(20);
        if (wxFileExists(record))
            wxFFile(record).ReadAll(&got);
    }
    EXPECT_EQ(got, program + wxS("|"));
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
