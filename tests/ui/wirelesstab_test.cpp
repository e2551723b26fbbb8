// The Wireless page: the stations of the wl and AR7 access points of the fixture
// routers, the signal pictures, the tips by "isup" and security, the marks it gives the
// Access page and its status-report line.

#include "mainwndtestutil.h"

#include "pages/userstab.h"
#include "pages/wirelessstations.h"
#include "pages/wirelesstab.h"
#include "pages/wirelesstips.h"
#include "session/drivertestutil.h"
#include "session/wirelesshw.h"

#include <wx/html/htmlwin.h>

namespace
{
// The "wireless" document the real driver makes of a fixture router; empty (with why)
// when the router cannot run here.
std::string DriverDocument(const char* fixture, std::string& why)
{
    // Declared before the driver, which is built on router.link, so the driver is destroyed first.
    drivertest::FixtureRouter router(fixture);
    if (!router.Connect(why))
        return std::string();
    // Detect chooses the driver by what it finds on the connected router and gives null when none
    // fits, which becomes the skip reason.
    std::unique_ptr<CWirelessHW> hw = CWirelessHW::Detect(router.link);
    if (!hw)
    {
        why = "no driver";
        return std::string();
    }
    std::string raw;
    return hw->GetStatus(raw);
}

// The attributes go in as raw XML, quotes included, and the stations follow the status element.
// With no attributes the document still has a status element, which is not the same as having
// none.
std::string Status(const std::string& attributes, const std::string& stations = std::string())
{
    return "<wireless><status " + attributes + "/>" + stations + "</wireless>";
}

// Puts an Access page and a Wireless page into a real main window, then feeds them documents by
// hand. The tests can so check one page's list and the marks it leaves on the other.
class CWirelessTabTest : public CMainWndTest
{
protected:
    void SetUp() override
    {
        CMainWndTest::SetUp();
        if (IsSkipped())
            return;
        Make();
        wxAuiNotebook* book = frame->GetNotebook();
        // The notebook is the parent window and deletes its pages, so the fixture keeps plain
        // pointers and frees nothing.
        access = new CUsersTab(book, frame->GetLogic(), frame->GetSettings(), app.GetImagesDir());
        book->AddPage(access, wxS("Access"), false);
        // The Wireless page is not handed the Access page; the two have the frame's logic and
        // settings in common. Entering the ARP task with the Access page as its observer ties that
        // page to the logic before the Wireless page is made.
        CPollingTask task;
        task.m_requestCode = task.m_levelCode = CMD_ARP_TABLE;
        task.m_observer = access;
        frame->GetLogic().AddTask(task);
        page = new CWirelessTab(book, frame->GetLogic(), frame->GetSettings(), app.GetImagesDir());
        book->AddPage(page, wxS("Wireless"), true);
    }

    // Calls the page directly, as if a wireless poll had just finished with code 0, so no router
    // or polling delay is involved.
    void Result(const std::string& xml)
    {
        CCommandResult r(CMD_WIRELESS_STATUS, 0);
        r.m_xml = xml;
        page->OnResult(r);
    }
    // Reads the rows in the order shown, so the result reflects the sorting as well as the
    // contents.
    std::vector<std::string> Column(int column) const
    {
        std::vector<std::string> out;
        for (size_t i = 0; i < page->GetVisibleRowCount(); ++i)
            out.push_back(page->GetItemText(static_cast<long>(i), column).ToStdString());
        return out;
    }
    // Finds the row by the MAC in column 1 and returns its first four cells: IP, MAC, connection
    // kind and state. An unknown MAC gives an empty list, so indexing the result relies on the row
    // being there.
    std::vector<std::string> AccessRow(const std::string& mac) const
    {
        for (size_t i = 0; i < access->GetVisibleRowCount(); ++i)
            if (access->GetItemText(static_cast<long>(i), 1) == mac)
            {
                std::vector<std::string> cells;
                for (int c = 0; c < 4; ++c)
                    cells.push_back(access->GetItemText(static_cast<long>(i), c).ToStdString());
                return cells;
            }
        return {};
    }

    CUsersTab* access = nullptr;
    CWirelessTab* page = nullptr;
};
} // namespace

TEST_F(CWirelessTabTest, StationsOfTheWlRouterTheirCellsAndTheMarksOnTheAccessPage)
{
    std::string why;
    const std::string xml = DriverDocument("wireless-wl", why);
    if (xml.empty())
        GTEST_SKIP() << why;
    EXPECT_EQ(page->GetName(), "panel");
    EXPECT_EQ(page->GetList()->GetId(), 8120);
    EXPECT_EQ(page->GetHelpTopic(), 8);
    EXPECT_FALSE(page->HasTimeRange());
    EXPECT_EQ(page->GetFilterSetId(), 5);
    EXPECT_FALSE(page->GetTipsView()->IsShown()) << "nothing to say before a document";

    Result(xml);
    // by MAC, ascending
    EXPECT_EQ(Column(1), (std::vector<std::string>{"00:1E:C2:AB:CD:EF", "00:90:4B:1C:2D:3E"}));
    EXPECT_EQ(Column(0), (std::vector<std::string>{"0", "32"})) << "rssi 0 gives no signal; -60 over -92";
    EXPECT_EQ(Column(2), (std::vector<std::string>{"12 seconds", "4711 seconds"}));
    // Index 1 is the second row, 00:90:4B:1C:2D:3E, because the rows are sorted by MAC.
    EXPECT_EQ(Column(3)[1], "AUTHENTICATED ASSOCIATED AUTHORIZED");
    EXPECT_EQ(Column(4)[1], "65000");
    EXPECT_EQ(Column(5)[1], "58500");
    EXPECT_EQ(Column(6)[1], "[ 1 2 5.5 6 9 11 12 18 24 36 48 54 ]");
    // isup 1, WPA2-PSK: no tip, the view hidden
    EXPECT_FALSE(page->GetTips().IsShown());
    EXPECT_FALSE(page->GetTipsView()->IsShown());

    // Each station is a wireless client of the Access page: detecting, then wireless
    // once an ARP pass and the next document came.
    EXPECT_EQ(AccessRow("00:90:4B:1C:2D:3E")[2], "Detecting");
    CCommandResult arp(CMD_ARP_TABLE, 0);
    arp.m_xml = "<arp><entry ip=\"192.168.10.50\" mac=\"00:90:4B:1C:2D:3E\"/></arp>";
    access->OnResult(arp);
    Result(xml);
    EXPECT_EQ(AccessRow("00:90:4B:1C:2D:3E"),
              (std::vector<std::string>{"192.168.10.50", "00:90:4B:1C:2D:3E", "Wireless", "Online"}));
    // This station was not in the ARP answer and still turns wireless: the pass itself counts, not
    // an entry for the MAC.
    EXPECT_EQ(AccessRow("00:1E:C2:AB:CD:EF")[2], "Wireless");

    // The status line follows its option.
    EXPECT_EQ(page->GetStatusReport(), "");
    frame->GetSettings().SetBool("applog_wrlss_enbl", true);
    // The report lists the stations in the opposite order to the page: the row with signal 32
    // comes first here but second in the list.
    EXPECT_EQ(page->GetStatusReport(),
              "Wireless: Signal Strength: 32, MAC: 00:90:4B:1C:2D:3E, Time in network: 4711 seconds, State: "
              "AUTHENTICATED ASSOCIATED AUTHORIZED, Transmit (kbps): 65000, Receive (kbps): 58500, Supported Rates: "
              "[ 1 2 5.5 6 9 11 12 18 24 36 48 54 ]. Signal Strength: 0, MAC: 00:1E:C2:AB:CD:EF, Time in network: 12 "
              "seconds, State: AUTHENTICATED ASSOCIATED, Transmit (kbps): 1000, Receive (kbps): 1000, Supported "
              "Rates: [ 1 2 5.5 6 9 11 12 18 24 36 48 54 ]. ");
    // A lost link empties the list.
    page->OnReset();
    EXPECT_EQ(page->GetVisibleRowCount(), 0u);
    // With the option still on, an empty list gives this sentence; the empty string from before
    // belongs to the option being off.
    EXPECT_EQ(page->GetStatusReport(), "No wireless connections detected");
}

TEST_F(CWirelessTabTest, StationsOfTheAR7RouterWithoutStatusAndTheColumnClick)
{
    std::string why;
    const std::string xml = DriverDocument("wireless-ar7", why);
    if (xml.empty())
        GTEST_SKIP() << why;
    Result(xml);
    EXPECT_EQ(Column(1), (std::vector<std::string>{"00:0F:B5:3C:12:AB", "00:11:22:33:44:55", "00:13:CE:7A:01:FE"}));
    EXPECT_EQ(Column(3), (std::vector<std::string>{"ASSOCIATED", "ASSOCIATED", "AUTHENTICATED"}));
    EXPECT_EQ(page->GetTips().GetText(), "") << "no status element";
    EXPECT_FALSE(page->GetTipsView()->IsShown());
    EXPECT_EQ(AccessRow("00:0F:B5:3C:12:AB")[3], "New");

    // A click on the signal column: the shared direction turns descending.
    ASSERT_TRUE(CWirelessTab::GetSortAscending());
    // A made-up header click: the list's id and column 0 lead it to the page's handler, and
    // ProcessEvent runs that handler before it returns.
    wxListEvent click(wxEVT_LIST_COL_CLICK, CWirelessTab::ID_LIST);
    click.m_col = 0;
    click.SetEventObject(page->GetList());
    page->GetList()->GetEventHandler()->ProcessEvent(click);
    // The order is numeric. Compared as text, "72" would come before "108".
    EXPECT_EQ(Column(0), (std::vector<std::string>{"108", "72", "0"}));
    EXPECT_FALSE(CWirelessTab::GetSortAscending());
    // The second click turns the shared direction back, which also leaves it ascending for the
    // tests that follow.
    page->GetList()->GetEventHandler()->ProcessEvent(click);
    EXPECT_TRUE(CWirelessTab::GetSortAscending());
}

TEST_F(CWirelessTabTest, SignalPicturesTipsAndAnEmptyDocument)
{
    // Values on both sides of a class border (24 and 25), one at the top class, zero and a
    // negative one. The MACs ascend, so each row number matches the entry's place here.
    const char* const stations = "<assoclist><entry signal=\"0\">02:00:00:00:00:01</entry>"
                                 "<entry signal=\"24\">02:00:00:00:00:02</entry>"
                                 "<entry signal=\"25\">02:00:00:00:00:03</entry>"
                                 "<entry signal=\"75\">02:00:00:00:00:04</entry>"
                                 "<entry signal=\"-5\">02:00:00:00:00:05</entry></assoclist>";
    Result(Status("isup=\"1\" wepstatus=\"1\" wpa_auth=\"Disabled\"", stations));
    // (all five pictures load from the build's images folder)
    const int expected[] = {0, 1, 2, 4, 0};
    for (long row = 0; row < 5; ++row)
    {
        EXPECT_EQ(page->GetItemColumnImage(row, 0), expected[row]) << row;
        // Column 1 has no picture, which the list reports as -1.
        EXPECT_EQ(page->GetItemColumnImage(row, 1), -1);
    }
    EXPECT_TRUE(page->GetTipsView()->IsShown());
    EXPECT_TRUE(page->GetTips().GetText().Contains(wxS("Weak WEP Encryption Used")));
    EXPECT_TRUE(page->GetTips().GetText().Contains(app.GetImagesDir() + wxS("perfomance_error.png")));

    // An empty document hides the tips and keeps the stations.
    Result(std::string());
    EXPECT_FALSE(page->GetTipsView()->IsShown());
    // Compare OnReset, which does clear the rows: an answer without content is not taken as a lost
    // link.
    EXPECT_EQ(page->GetVisibleRowCount(), 5u);
}

TEST(WirelessStations, SignalPictureClasses)
{
    // Each class is tested at its edges: 0 and below give 0, 1 to 24 give 1, 25 to 49 give 2, 50
    // to 74 give 3, and from 75 up it is 4.
    const struct
    {
        int signal, image;
    } cases[] = {{0, 0}, {1, 1}, {24, 1}, {25, 2}, {49, 2}, {50, 3}, {74, 3}, {75, 4}, {100, 4}, {-1, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(CWirelessStations::SignalImage(c.signal), c.image) << c.signal;
}

TEST(WirelessTips, IsUpAndTheOneTipRow)
{
    // The isup value is matched exactly: "1" and "true" count as up, while "TRUE" and a missing
    // attribute count as down. WEP in use gives its own tip even though WPA is disabled. A good
    // setup still builds its heading but stays hidden.
    const struct
    {
        const char* attributes;
        const char* heading;
        const char* problem; // null: no tip row
        bool shown;
    } cases[] = {
        {"isup=\"1\" wepstatus=\"0\" wpa_auth=\"0x80 WPA2-PSK\"", "Wireless Security and Optimization Tips", nullptr,
         false},
        {"isup=\"true\" wepstatus=\"0\" wpa_auth=\"Disabled\"", "Wireless Security and Optimization Tips",
         "Authentication disabled, Your wireless router may be accessed by anyone", true},
        {"isup=\"1\" wepstatus=\"1\" wpa_auth=\"0x0 Disabled\"", "Wireless Security and Optimization Tips",
         "Weak WEP Encryption Used", true},
        {"isup=\"0\" wepstatus=\"0\" wpa_auth=\"Disabled\"", "Access Point is down", nullptr, true},
        {"isup=\"TRUE\"", "Access Point is down", nullptr, true},
        {"", "Access Point is down", nullptr, true},
    };
    for (const auto& c : cases)
    {
        // Adds the attributes to each failure message, since all cases share the same checks.
        SCOPED_TRACE(c.attributes);
        CWirelessTips tips;
        tips.Build(Status(c.attributes), wxS("/img/"));
        EXPECT_EQ(tips.IsShown(), c.shown);
        EXPECT_EQ(tips.GetText().rfind(wxString(wxS("<center><b><font size='4'>")) + c.heading, 0), 0u)
            << tips.GetText();
        // This cell appears only in a tip row, so finding it must agree with whether the case
        // expects a problem.
        EXPECT_EQ(tips.GetText().Contains(wxS("<td width=300>")), c.problem != nullptr);
        if (c.problem)
            EXPECT_TRUE(tips.GetText().Contains(wxString(wxS("<img src='/img/perfomance_error.png'>&nbsp;<b>")) +
                                                c.problem + wxS("</b></td><td></td><td>Open router web configuration.")))
                << tips.GetText();
    }
    CWirelessTips none;
    // No status element at all leaves the text empty, unlike the last case above, where an element
    // without attributes reads as an access point that is down.
    none.Build("<wireless><assoclist/></wireless>", wxS("/img/"));
    EXPECT_EQ(none.GetText(), "");
    EXPECT_FALSE(none.IsShown());
    EXPECT_EQ(none.GetPage(), "<html><body></body></html>");
}
