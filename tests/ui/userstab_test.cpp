// The Access page: clients from ARP results and wireless marks on the logic's clock, the
// offline rule and its log entries, the MAC list marks and their schedule states, the
// cells, the sort and the status report.

#include "mainwndtestutil.h"

#include "core/maclist.h"
#include "pages/lanclients.h"
#include "pages/userstab.h"
#include "ui/searchpanel.h"

#include <wx/intl.h>
#include <wx/log.h>
#include <wx/uiaction.h>

#include <ctime>

namespace
{
// An "arp" document of (ip, mac) rows.
std::string Arp(const std::vector<std::pair<const char*, const char*>>& rows)
{
    // The values are pasted in without escaping, so they must not contain characters special to
    // XML.
    std::string xml = "<arp>";
    for (const auto& r : rows)
        xml += std::string("<entry ip=\"") + r.first + "\" mac=\"" + r.second + "\"/>";
    return xml + "</arp>";
}

// Reads the cells straight from a record, without a page. The tests use index 0 for the address, 1
// for the MAC, 2 for the type, 3 for the status, 4 for the list mark, 5 for the last sighting and
// 6 for the access state.
std::vector<std::string> Row(const CLanClient& c)
{
    std::vector<std::string> cells;
    for (int column = 0; column < CLanClients::COLUMNS; ++column)
        cells.push_back(CLanClients::CellText(c, column).ToStdString());
    return cells;
}

class CUsersTabTest : public CMainWndTest
{
protected:
    void SetUp() override
    {
        CMainWndTest::SetUp();
        // A skip in the base only ends the base's own SetUp(), so without this return the lines
        // below would use a window that was never made.
        if (IsSkipped())
            return;
        // The schedule is looked up by hour of the week, so the zone is fixed to keep the expected
        // hour the same on every machine.
        setenv("TZ", "UTC", 1);
        tzset();
        Make();
        // The clock reads the member on each call, so a test moves time just by changing now.
        frame->GetLogic().SetClock([this] { return now; });
        // The notebook is the parent and destroys the page with itself; the fixture only keeps a
        // pointer.
        page = new CUsersTab(frame->GetNotebook(), frame->GetLogic(), frame->GetSettings(), app.GetImagesDir());
        frame->GetNotebook()->AddPage(page, wxS("Access"), true);
    }
    void TearDown() override
    {
        // the window outlives this part of the fixture
        if (frame)
            frame->GetLogic().SetClock(CGUILogic::Clock());
        unsetenv("TZ");
        tzset();
        CMainWndTest::TearDown();
    }

    // Hands the page a finished command result directly, so no device or connection takes part.
    void Result(int code, const std::string& xml, const std::string& text = std::string(), int value = 0)
    {
        CCommandResult r(code, 0);
        r.m_xml = xml;
        r.m_text = text;
        r.m_value = value;
        page->OnResult(r);
    }
    // The cells of the visible row with the MAC; empty when none.
    std::vector<std::string> Shown(const std::string& mac) const
    {
        // Looks the row up by its MAC text in column 1, so the tests do not depend on the sort
        // order.
        for (size_t i = 0; i < page->GetVisibleRowCount(); ++i)
            if (page->GetItemText(static_cast<long>(i), 1) == mac)
            {
                std::vector<std::string> cells;
                for (int c = 0; c < CLanClients::COLUMNS; ++c)
                    cells.push_back(page->GetItemText(static_cast<long>(i), c).ToStdString());
                return cells;
            }
        return {};
    }
    // The text may stand anywhere in a log entry, not just at its start.
    size_t Count(const std::string& prefix) const
    {
        size_t n = 0;
        for (const std::string& t : LogTexts())
            n += t.find(prefix) != std::string::npos ? 1 : 0;
        return n;
    }

    // 2024-01-01 12:00 UTC, a Monday: hour of the week 36.
    int64_t now = 1704110400;
    CUsersTab* page = nullptr;
};
} // namespace

TEST_F(CUsersTabTest, ClientsComeAsNewGoOnlineAndGoOfflineAfter31SecondsLoggedOnce)
{
    EXPECT_EQ(page->GetName(), "panel");
    EXPECT_EQ(page->GetList()->GetId(), 8100);
    EXPECT_EQ(page->GetList()->GetColumnCount(), 7);
    EXPECT_EQ(page->GetFilterSetId(), 3);
    // The cast goes through wxWindow to make it a run-time check of the object itself.
    EXPECT_EQ(dynamic_cast<ITabedPageUI*>(static_cast<wxWindow*>(page)), nullptr) << "no help topic";

    const std::string pc = "00:1B:63:C4:7E:10";
    Result(CMD_ARP_TABLE, Arp({{"192.168.10.20", "00:1B:63:C4:7E:10"}}));
    EXPECT_EQ(Shown(pc)[2], "Ethernet");
    EXPECT_EQ(Shown(pc)[3], "New");
    EXPECT_EQ(Shown(pc)[5], wxDateTime(static_cast<time_t>(now)).Format(wxS("%c")).ToStdString());
    EXPECT_EQ(Count("LAN client"), 0u) << "a first sighting is not logged";

    now += 10;
    // The second sighting turns New into Online, and that is the moment the arrival is logged.
    Result(CMD_ARP_TABLE, Arp({{"192.168.10.20", "00:1B:63:C4:7E:10"}}));
    EXPECT_EQ(Shown(pc)[3], "Online");
    EXPECT_TRUE(Logged("Ethernet LAN client detected, IP:192.168.10.20, MAC:00:1B:63:C4:7E:10"))
        << testing::PrintToString(LogTexts());

    // Another client keeps the results coming; the first is not in them.
    const int64_t seen = now;
    // The limit is counted from the last sighting: 30 seconds still count as online, 31 do not.
    // Only a result makes the page look again, which is why another client is reported each time.
    now = seen + 30;
    Result(CMD_ARP_TABLE, Arp({{"192.168.10.30", "00:1B:63:C4:7E:11"}}));
    EXPECT_EQ(Shown(pc)[3], "Online") << "30 seconds";
    now = seen + 31;
    Result(CMD_ARP_TABLE, Arp({{"192.168.10.30", "00:1B:63:C4:7E:11"}}));
    EXPECT_EQ(Shown(pc)[3], "Offline") << "31 seconds";
    now = seen + 60;
    Result(CMD_ARP_TABLE, Arp({{"192.168.10.30", "00:1B:63:C4:7E:11"}}));
    // The pass at 60 seconds finds the client offline already, so the count stays at one entry.
    EXPECT_EQ(Count("LAN client disconnected, IP:192.168.10.20"), 1u) << testing::PrintToString(LogTexts());

    // A document that does not parse or has another root adds nothing.
    Result(CMD_ARP_TABLE, "<arp><entry ip=\"1.2.3.4\"");
    // This entry is complete and valid, so only the wrong root can be the reason that no third row
    // appears.
    Result(CMD_ARP_TABLE, "<conlist><entry ip=\"1.2.3.4\" mac=\"00:00:00:00:00:01\"/></conlist>");
    EXPECT_EQ(page->GetVisibleRowCount(), 2u);
}

TEST_F(CUsersTabTest, AWirelessMarkIsDetectingThenEthernetAfterAnArpPassThenWireless)
{
    // the access point writes this client in lower case, the ARP table in upper case
    Result(CMD_WIRELESS_CLIENT, "", "00:0f:b5:3c:12:ab");
    const std::string mac = "00:0F:B5:3C:12:AB";
    EXPECT_EQ(Shown(mac)[2], "Detecting");
    EXPECT_EQ(Shown(mac)[3], "New");
    EXPECT_EQ(Shown(mac)[0], "") << "a mark carries no address";
    // An ARP pass settles a client under detection as Ethernet; it takes a further wireless mark
    // to make it Wireless.
    Result(CMD_ARP_TABLE, Arp({{"192.168.10.40", "00:0F:B5:3C:12:AB"}}));
    EXPECT_EQ(Shown(mac)[2], "Ethernet");
    EXPECT_EQ(Shown(mac)[0], "192.168.10.40");
    Result(CMD_WIRELESS_CLIENT, "", "00:0f:b5:3c:12:ab");
    EXPECT_EQ(Shown(mac)[2], "Wireless");
    EXPECT_EQ(Shown(mac)[0], "192.168.10.40") << "the address stays";
    EXPECT_EQ(page->GetVisibleRowCount(), 1u) << "one row for both marks";
}

TEST_F(CUsersTabTest, TheMacListsMarkClientsWithTheirScheduleOnTheLogicsHour)
{
    CMACList white(CMACList::WHITE_LIST), black(CMACList::BLACK_LIST);
    CMACEntry scheduled, plain, never, both;
    scheduled.m_mac = "00:1B:63:C4:7E:10";
    scheduled.m_schedEnabled = true;
    // A cleared bit blocks its hour. Hours count from Sunday midnight, so Monday 13:00 is 24 + 13
    // = 37, one after the hour the clock starts in.
    scheduled.m_schedule.reset(37); // Monday 13:00 blocked
    plain.m_mac = "00:1B:63:C4:7E:11";
    never.m_mac = "02:00:00:00:00:99";
    both.m_mac = "00:1B:63:C4:7E:12";
    white.m_entries = {scheduled, plain, never, both};
    black.m_entries = {both};
    // Both lists are stored before the first result, because the page applies them when a result
    // arrives.
    frame->GetSettings().SaveMacList(white);
    frame->GetSettings().SaveMacList(black);

    const auto arp = Arp({{"192.168.10.20", "00:1B:63:C4:7E:10"},
                          {"192.168.10.21", "00:1B:63:C4:7E:11"},
                          {"192.168.10.22", "00:1B:63:C4:7E:12"},
                          {"192.168.10.23", "00:1B:63:C4:7E:13"}});
    Result(CMD_ARP_TABLE, arp);
    EXPECT_EQ(Shown("00:1B:63:C4:7E:10")[4], "White listed");
    EXPECT_EQ(Shown("00:1B:63:C4:7E:10")[6], "Access Enabled") << "12:00 is allowed";
    EXPECT_EQ(Shown("00:1B:63:C4:7E:11")[6], "Disabled") << "white listed without schedule";
    // This MAC is in both lists; the white mark is set first and the black one replaces it.
    EXPECT_EQ(Shown("00:1B:63:C4:7E:12")[4], "Black listed") << "the black list comes second";
    EXPECT_EQ(Shown("00:1B:63:C4:7E:13")[4], "");
    EXPECT_EQ(Shown("00:1B:63:C4:7E:13")[6], "None");
    // never seen: a list-only row without address and sighting
    const auto listOnly = Shown("02:00:00:00:00:99");
    ASSERT_FALSE(listOnly.empty());
    EXPECT_EQ(listOnly[0], "");
    EXPECT_EQ(listOnly[4], "White listed");
    EXPECT_EQ(listOnly[5], "");
    EXPECT_EQ(page->GetItemColumnImage(0, 1), -1);

    // One hour on, the clock stands in the cleared hour 37, and the next result changes the state
    // without any change to the list.
    now += 3600; // Monday 13:00
    Result(CMD_ARP_TABLE, arp);
    EXPECT_EQ(Shown("00:1B:63:C4:7E:10")[6], "Access Blocked");
    // Four clients from the ARP table and the one known only from the list make five.
    EXPECT_EQ(page->GetVisibleRowCount(), 5u) << "the list-only row is made again, not twice";
}

TEST_F(CUsersTabTest, ColumnClicksFlipTheDirectionAndTheStatusReportFollowsItsOption)
{
    frame->GetSettings().SetBool("applog_acc_enbl", true);
    EXPECT_EQ(page->GetStatusReport(), "No connections detected");
    frame->GetSettings().SetBool("applog_acc_enbl", false);
    Result(CMD_ARP_TABLE, Arp({{"192.168.10.9", "00:00:00:00:00:0B"},
                               {"192.168.10.20", "00:00:00:00:00:0A"},
                               {"10.0.0.1", "00:00:00:00:00:0C"}}));
    // By address as a number, descending at first.
    EXPECT_EQ(page->GetItemText(0, 0), "192.168.10.20");
    EXPECT_EQ(page->GetItemText(2, 0), "10.0.0.1");
    // The header click is built by hand and sent to the list's handler, so no mouse or visible
    // window is needed.
    wxListEvent click(wxEVT_LIST_COL_CLICK, CUsersTab::ID_LIST);
    click.m_col = 1;
    click.SetEventObject(page->GetList());
    page->GetList()->GetEventHandler()->ProcessEvent(click);
    EXPECT_EQ(page->GetSortColumn(), 1);
    EXPECT_FALSE(page->GetSortDirection());
    EXPECT_EQ(page->GetItemText(0, 1), "00:00:00:00:00:0C") << "the flag cleared: reversed";

    EXPECT_EQ(page->GetStatusReport(), "") << "report option off";
    frame->GetSettings().SetBool("applog_acc_enbl", true);
    const std::string report = page->GetStatusReport().ToStdString();
    // The report begins with the client received first, although the list now has the one ending
    // in 0C on top. The comparison stops before the time, whose format depends on the locale.
    EXPECT_EQ(report.rfind("Devices connected: Total: 3. IP: 192.168.10.9, MAC: 00:00:00:00:00:0B, Type: Ethernet, "
                           "Status: New, Access: , Last seen: ",
                           0),
              0u)
        << report;
    // The separator follows the last client as well, so the report ends with it.
    EXPECT_EQ(report.substr(report.size() - 2), ". ");
}

TEST_F(CUsersTabTest, CtrlTabInTheSearchBarChangesThePageAsOnTheTabs)
{
    wxAuiNotebook* book = frame->GetNotebook();
    // Gives the key a page to move to, right after the one under test.
    book->AddPage(new wxPanel(book), wxS("Next"), false);
    ASSERT_TRUE(guitest::ShowAndSettle(frame));
    book->SetSelection(static_cast<size_t>(book->GetPageIndex(page)));
    wxWindow* find = page->GetSearchPanel()->FindWindow(CSearchPanel::ID_SEARCH_TEXT);
    ASSERT_TRUE(find);
    find->SetFocus();
    // Simulated keys go to whatever has the focus, so the test waits until the search field really
    // has it.
    ASSERT_TRUE(guitest::WaitFor([find] { return wxWindow::FindFocus() == find; }));
    wxUIActionSimulator sim;
    sim.KeyDown(WXK_TAB, wxMOD_CONTROL);
    sim.KeyUp(WXK_TAB, wxMOD_CONTROL);
    EXPECT_TRUE(guitest::WaitFor([&] { return book->GetSelection() == book->GetPageIndex(page) + 1; }))
        << book->GetSelection();
}

TEST(LanClients, ListOnlyRecordsGoAtEveryResultAndOthersLoseTheirMarks)
{
    CLanClients clients;
    CMACList white(CMACList::WHITE_LIST), black(CMACList::BLACK_LIST);
    CMACEntry e;
    e.m_mac = "00:11:22:33:44:55";
    white.m_entries = {e};
    // The null logger is accepted here, where a first sighting has nothing to log.
    clients.UpdateClient(wxS("10.0.0.2"), wxS("00:11:22:33:44:66"), false, 100, nullptr);
    clients.ApplyMacLists(white, black, 0);
    // One client was seen and one is known only from the white list, which is the second record.
    ASSERT_EQ(clients.GetAll().size(), 2u);
    EXPECT_TRUE(clients.GetAll()[1].m_fromList);
    // Starting a result removes the record that came from the list and clears the marks of the
    // rest, so lists have to be applied again after each result.
    clients.BeginResult();
    ASSERT_EQ(clients.GetAll().size(), 1u);
    EXPECT_EQ(Row(clients.GetAll()[0])[4], "");
    EXPECT_EQ(CLanClients::AccessImage(clients.GetAll()[0]), 2);
}

// The type word stands where the language puts it; the English line is as before.
TEST(LanClients, ComingAndGoingLinesReadInBothLanguages)
{
    // The lines are translated while they are logged, so the same sequence is run once for each
    // language instead of keeping the first result.
    auto lines = [] {
        std::vector<std::string> logged;
        const CLanClients::Logger log = [&logged](const wxString& text) { logged.push_back(text.utf8_string()); };
        CLanClients clients;
        const std::string arp = "<arp><entry ip=\"10.0.0.2\" mac=\"00:11:22:33:44:66\"/></arp>";
        // First seen at 100, the client is logged as detected at 110. The other client's update at
        // 150 comes 40 seconds later, above the limit of 30, and logs the departure; that other
        // client is new and adds no line.
        clients.ApplyArpDocument(arp, 100, log);
        clients.ApplyArpDocument(arp, 110, log);
        clients.UpdateClient(wxS("10.0.0.3"), wxS("00:11:22:33:44:77"), true, 150, log);
        return logged;
    };
    EXPECT_EQ(lines(), (std::vector<std::string>{"Ethernet LAN client detected, IP:10.0.0.2, MAC:00:11:22:33:44:66",
                                                 "Ethernet LAN client disconnected, IP:10.0.0.2, "
                                                 "MAC:00:11:22:33:44:66"}));
    wxLogNull quiet;
    // The language lasts as long as this object, so it has to stay alive through the second run
    // and the default returns at the end of the test.
    const std::unique_ptr<wxLocale> russian = guitest::RussianLocale();
    ASSERT_TRUE(russian) << "catalog missing in " VELMORA_BUILD_DIR "/i18n";
    EXPECT_EQ(lines(), (std::vector<std::string>{"Обнаружен клиент сети, тип: Ethernet, IP:10.0.0.2, "
                                                 "MAC:00:11:22:33:44:66",
                                                 "Клиент сети отключился, тип: Ethernet, IP:10.0.0.2, "
                                                 "MAC:00:11:22:33:44:66"}));
}
