// The help panel: the HTML of every topic and troubleshooting page, what a shown panel
// keeps, and where its links lead (a recording opener and program starter stand in for
// the desktop).

#include "ui/helppanel.h"

#include "ui/guitest.h"
#include "ui/ihelppanelhost.h"
#include "ui/weblinks.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/html/htmlcell.h>
#include <wx/uiaction.h>

#include <string>
#include <vector>

namespace
{
// Covers the help panel in two halves. The page builders are called without a window and their
// HTML is compared character by character, spelling included, so a changed word in a page needs
// the same change here. The fixture then puts a real panel in a frame, with a fake host and two
// recording callbacks behind it. Following a link therefore ends as an entry in a vector or a
// counter, which the tests read back. The builders return the page body alone, while a shown page
// carries the html and body tags that Page adds.
const wxString kConnectionItems = "<li>You can drag selected items to other programs</li>"
                                  "<li>Use filter to cut unrelevant items</li>"
                                  "<li>You can use * and ? symbols, in search and filter</li>";

// Used by the general list and by the page for code 4, so a change of wording here changes what
// both are expected to contain.
const wxString kTelnetItem = "<li>Make sure, that you can <a href='telnet'>establish a telnet session to the "
                             "router</a>. Type <b>root</b> as user name, then type your password</li>";

// Built at start-up from kTelnetItem, so it has to stay below it: namespace constants of one file
// are initialised in the order they are written.
const wxString kGeneralItems = "<li>Go to router's <a href='router'>Web Interface</a></li>"
                               "<li>Make sure that telnet access present and enabled</li>" +
                               kTelnetItem +
                               "<li>Run <a href='cw'>connection wizard</a></li>"
                               "<li>Make sure that telnet port and router ip is correct</li>";

// Wraps a builder's result the way the panel does before showing it, so a test can compare
// GetShownPage with a plain body.
wxString Page(const wxString& body)
{
    return "<html><body>" + body + "</body></html>";
}
} // namespace

// Topic 2 is left out because its body depends on the address and has a test of its own. The
// address passed here appears in none of the expected bodies, which shows that these topics ignore
// it. Topics 10 and -1 have no help and must give an empty body, not an error.
TEST(HelpPanelPagesTest, TopicBodies)
{
    struct Case
    {
        int topic;
        wxString body;
    };
    const Case cases[] = {
        {0, "<b>Network address translation (NAT) table controller</b><hr><ul>"
            "<li>Shows NAT table usage</li><li>Prevent NAT table overflow problem</li>"
            "<li>Prevent router hang problem</li><li>Speed up peer to peer networks perfomance</li>"
            "<li>To configure, go to <a href='o_nat'>Tools/Options</a></li></ul><br><br>"
            "<b>Routing table controller</b><hr><ul><li>Shows Routing table usage</li>"
            "<li>Prevent Routing table overflow problem</li>"
            "<li>To configure, go to <a href='o_rt'>Tools/Options</a></li></ul>"},
        {1, "<b>Connection list</b><hr><ul>" + kConnectionItems + "</ul>"},
        {3, "<b>Bandwidth</b><hr><ul><li>Clik to arrow to change graph colour</li></ul>"},
        {4, "<b>List of computers connected to the router</b><hr><ul>"
            "<li>To allow PC access to router add PC's MAC to white list</li>"
            "<li>To block PC access to router add PC's MAC to black list</li>"
            "<li>Best practice is add MAC addresses of all friendly computers to the white list and check Block "
            "All others option</li>"
            "<li>Use drag and drop to drop MAC address from PCs list to white/black list</li>"
            "<li>If you by mistake blocked you own PC MAC, remove it from black list and manually restart "
            "router</li></ul>"},
        {5, "<b>Port forwarding</b><hr>Allows remote computers to connect to a specific computer within a private "
            "LAN"},
        {6, "<b>IP Settings</b><hr><ul><li>Can help you to find router external(WAN) IP address</li>"
            "<li>You can send this settings to ISP, to help resolve ip settings related problems</li></ul>"},
        {7, "<b>ADSL Line Troubleshooting</b><hr>You have bad quality line and need ISP attention if:<ul>"
            "<li>CRC Errors per second graph above yellow zone</li>"
            "<li>Signal to Noise (SNR) graph below yellow zone</li>"
            "<li>Line Attenuation or SNR has bad quality</li><li>Line Disconnect count grows up</li></ul>"},
        {8, "<b>Wireless</b><hr>List of devices connected to the router using wireless access"},
        {9, "<b>Ping</b><hr><ul><li>Pings up to six hosts from this PC and draws their round trip time and jitter</li>"
            "<li>A host that fails as many pings in a row as its threshold runs its action: reboot or reconnect the "
            "router, a script on the router or a program on this PC</li>"
            "<li>Use Add, Edit and Remove to change the list of hosts</li></ul>"},
        {10, ""},
        {-1, ""},
    };
    // EXPECT rather than ASSERT lets the remaining topics run after a mismatch, and the topic
    // number tells which entry failed.
    for (const Case& c : cases)
        EXPECT_EQ(CHelpPanel::BuildPageHelp(c.topic, "10.0.0.2"), c.body) << "topic " << c.topic;
}

// The body is the fixed head, the address, then the same items as the connection list. With an
// empty address, a phrase takes its place so that the sentence still reads.
TEST(HelpPanelPagesTest, SyslogTopicNamesThisPCsAddress)
{
    // Stops right before the address, so each expectation below shows the inserted text and
    // nothing else that differs.
    const wxString head = "<b>Syslog</b><hr><ul><li>To enable syslog, go to router's <a href='router'>Web "
                          "Interface</a></li><li>Set syslog server ip to: ";
    EXPECT_EQ(CHelpPanel::BuildPageHelp(2, "192.168.1.10"), head + "192.168.1.10</li>" + kConnectionItems + "</ul>");
    EXPECT_EQ(CHelpPanel::BuildPageHelp(2, ""), head + "this PC ip address</li>" + kConnectionItems + "</ul>");
    // an address is text, never markup
    EXPECT_EQ(CHelpPanel::BuildPageHelp(2, "<i>&"), head + "&lt;i&gt;&amp;</li>" + kConnectionItems + "</ul>");
}

// Codes 3 and 4 have pages of their own. The others share the general list and differ in the
// title: 10 has a fixed text, 2 is reported as a system error with its number, and 0, 11 and 999
// leave the title empty.
TEST(HelpPanelPagesTest, ConnectionProblemBodies)
{
    struct Case
    {
        int code;
        wxString body;
    };
    const Case cases[] = {
        {3, "<b>Your router is not compatible whith this program</b><hr><ul>"
            "<li>Please, send router model to <a href='ml'>developer</a></li></ul>"},
        {4, "<b>Wrong username or password</b><hr><ul><li>Go to router's <a href='router'>Web Interface</a></li>"
            "<li>Check password</li>" +
                kTelnetItem +
                "<li>Change admin user name to root, if router denied telnet access as root</li>"
                "<li>Run <a href='cw'>connection wizard</a></li><li>Change password</li></ul>"},
        {0, "<b></b><hr><ul>" + kGeneralItems + "</ul>"},
        {10, "<b>Unable to connect to host</b><hr><ul>" + kGeneralItems + "</ul>"},
        {2, "<b>System error: 2</b><hr><ul>" + kGeneralItems + "</ul>"},
        {11, "<b></b><hr><ul>" + kGeneralItems + "</ul>"},
        {999, "<b></b><hr><ul>" + kGeneralItems + "</ul>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CHelpPanel::BuildConnectionProblemHelp(c.code), c.body) << "code " << c.code;
}

// The text goes in as markup, without escaping: the b tags come out unchanged. A caller with plain
// text, such as an address, has to escape it first.
TEST(HelpPanelPagesTest, ListItem)
{
    EXPECT_EQ(CHelpPanel::MakeListItem("a <b>b</b>"), "<li>a <b>b</b></li>");
    EXPECT_EQ(CHelpPanel::MakeListItem(""), "<li></li>");
}

namespace
{
// Answers the panel's questions from plain fields and records its requests instead of acting on
// them. Tests set the fields before a call and read the counters after it.
class CFakeHelpHost : public IHelpPanelHost
{
public:
    void ReconnectWithWizard() override { ++m_wizard; }
    void ShowOptions(int page) override { m_options.push_back(page); }
    wxString GetRouterHost() const override { return m_host; }
    std::string GetLastLinkText() const override { return m_lastText; }
    // Counts the requests so that a test can tell a page that needs the address from one that
    // doesn't.
    wxString GetLocalAddress() override
    {
        ++m_localCalls;
        return m_local;
    }

    int m_wizard = 0;
    std::vector<int> m_options;
    wxString m_host = "192.168.1.1";
    // Raw bytes, not decoded text: the mail test puts a byte above 127 in it.
    std::string m_lastText;
    // Empty unless a test sets it, which makes the syslog page use its substitute phrase.
    wxString m_local;
    int m_localCalls = 0;
};

// Holds the host and the recorders that the panel and its callbacks point to. They have to outlive
// the panel, which is why TearDown gets rid of the frame while these members still exist.
class HelpPanelTest : public CGuiTest
{
protected:
    void SetUp() override
    {
        CGuiTest::SetUp();
        // The skip in the base SetUp returns from that function alone. Without this check the code
        // below would go on to create a window with no display.
        if (IsSkipped())
            return;
        m_frame = new wxFrame(nullptr, wxID_ANY, "help", wxPoint(50, 50), wxSize(320, 500));
        // The panel is a child of the frame and is deleted with it, so no test deletes it.
        m_panel = new CHelpPanel(m_frame, &m_host);
        // The address is recorded even when the opener reports failure, so a test can see that
        // opening was tried before a fallback.
        m_panel->SetOpener([this](const wxString& address) {
            m_opened.push_back(address.ToStdString());
            return m_openerWorks;
        });
        // Keeps each argument separate, so a test can check how the command line was split and not
        // just its text.
        m_panel->SetStarter([this](const std::vector<wxString>& argv) {
            std::vector<std::string> args;
            for (const wxString& a : argv)
                args.push_back(a.ToStdString());
            m_started.push_back(args);
            return true;
        });
    }
    void TearDown() override
    {
        // Null when the test was skipped, since TearDown runs even then.
        if (m_frame)
            m_frame->Destroy();
        // Destroy merely queues the frame for deletion. The base class dispatches the pending
        // events, which deletes it while the host and the recorders are still there.
        CGuiTest::TearDown();
    }

    CFakeHelpHost m_host;
    wxFrame* m_frame = nullptr;
    CHelpPanel* m_panel = nullptr;
    // What the recording opener returns; false plays a desktop that has no program for the
    // address.
    bool m_openerWorks = true;
    std::vector<std::string> m_opened;
    std::vector<std::vector<std::string>> m_started;
};

// The first leaf cell that links to href.
const wxHtmlCell* FindLinkCell(const wxHtmlCell* cell, const wxString& href)
{
    // Goes along the siblings and into each container before moving on, so the first match in
    // document order wins. Links are compared on leaf cells alone, because a leaf has a drawn area
    // that can be clicked.
    for (; cell; cell = cell->GetNext())
    {
        if (cell->GetFirstChild())
        {
            if (const wxHtmlCell* found = FindLinkCell(cell->GetFirstChild(), href))
                return found;
        }
        else if (cell->GetLink() && cell->GetLink()->GetHref() == href)
            return cell;
    }
    // Also the result for an empty list; a caller has to check it before using the cell.
    return nullptr;
}
} // namespace

// Fixes the identity and the smallest size as literal values, so a change to the panel's own
// constants shows up here. Before the first page, the shown page is an empty string, not an empty
// body inside the tags.
TEST_F(HelpPanelTest, WindowAsTheMainWindowDocksIt)
{
    EXPECT_EQ(m_panel->GetId(), 7886);
    EXPECT_EQ(m_panel->GetName(), "htmlWindow");
    EXPECT_EQ(m_panel->GetMinSize(), wxSize(200, 400));
    EXPECT_EQ(m_panel->GetShownPage(), "");
}

TEST_F(HelpPanelTest, ShownPagesAndTopicsWithoutHelp)
{
    m_panel->ShowPageHelp(1);
    // The empty address does no harm, as the body of topic 1 contains none.
    EXPECT_EQ(m_panel->GetShownPage(), Page(CHelpPanel::BuildPageHelp(1, "")));
    // The plain text comes from the parsed page, so this proves that the HTML reached the window
    // and was not just remembered.
    EXPECT_TRUE(m_panel->ToText().Contains("Use filter to cut unrelevant items"));
    // unknown topics leave the page as it is
    for (int topic : {11, -3})
    {
        m_panel->ShowPageHelp(topic);
        EXPECT_EQ(m_panel->GetShownPage(), Page(CHelpPanel::BuildPageHelp(1, ""))) << topic;
    }
    // the Ping page has help of its own
    m_panel->ShowPageHelp(9);
    EXPECT_TRUE(m_panel->ToText().Contains("Use Add, Edit and Remove to change the list of hosts"));
    m_panel->ShowPageHelp(8);
    EXPECT_EQ(m_panel->GetShownPage(), Page("<b>Wireless</b><hr>List of devices connected to the router using "
                                            "wireless access"));
    // only the syslog topic asks for this PC's address
    EXPECT_EQ(m_host.m_localCalls, 0);
}

// The address is asked for again at each showing and not kept from the first one: after the host's
// answer changes to empty, the second showing has the substitute phrase.
TEST_F(HelpPanelTest, SyslogTopicAsksTheHostForTheAddress)
{
    m_host.m_local = "192.168.1.33";
    m_panel->ShowPageHelp(2);
    EXPECT_EQ(m_host.m_localCalls, 1);
    EXPECT_TRUE(m_panel->GetShownPage().Contains("Set syslog server ip to: 192.168.1.33</li>"));
    m_host.m_local = "";
    m_panel->ShowPageHelp(2);
    EXPECT_TRUE(m_panel->GetShownPage().Contains("Set syslog server ip to: this PC ip address</li>"));
}

// Code 0 is not ignored like an unknown topic: it replaces the page of topic 5 with the general
// list.
TEST_F(HelpPanelTest, NormalEndShowsTheGeneralPageWithAnEmptyTitle)
{
    m_panel->ShowPageHelp(5);
    m_panel->ShowConnectionProblemHelp(0);
    EXPECT_EQ(m_panel->GetShownPage(), Page("<b></b><hr><ul>" + kGeneralItems + "</ul>"));
    EXPECT_TRUE(m_panel->ToText().Contains("Make sure that telnet access present and enabled"));
    m_panel->ShowConnectionProblemHelp(4);
    EXPECT_TRUE(m_panel->GetShownPage().StartsWith("<html><body><b>Wrong username or password</b><hr><ul>"));
}

// Each target lists all the effects it may have, so a link that does the right thing plus
// something else fails too. Names are matched exactly and by case, so "CW" does nothing, and a
// full web address that is not one of the panel's commands is not opened.
TEST_F(HelpPanelTest, LinksRouted)
{
    struct Case
    {
        const char* target;
        std::vector<std::string> opened;
        int wizard;
        std::vector<int> options;
    };
    const Case cases[] = {
        {"router", {"http://192.168.1.1"}, 0, {}},
        {"telnet", {"telnet://192.168.1.1"}, 0, {}},
        {"cw", {}, 1, {}},
        {"o_nat", {}, 0, {1}},
        {"o_rt", {}, 0, {3}},
        {"", {}, 0, {}},
        {"http://example.com/", {}, 0, {}},
        {"CW", {}, 0, {}},
        {"o_cpu", {}, 0, {}},
    };
    for (const Case& c : cases)
    {
        // The recorders are cleared for each case so that one link's effect can't count for the
        // next. The list of started programs is not cleared, as it must stay empty throughout
        // while the opener works.
        m_opened.clear();
        m_host.m_wizard = 0;
        m_host.m_options.clear();
        m_panel->FollowLink(c.target);
        EXPECT_EQ(m_opened, c.opened) << c.target;
        EXPECT_EQ(m_host.m_wizard, c.wizard) << c.target;
        EXPECT_EQ(m_host.m_options, c.options) << c.target;
        EXPECT_TRUE(m_started.empty()) << c.target;
    }
}

// The session text travels as the mail body, with characters outside the plain set written as
// UTF-7. A space is the bytes 00 20, which gives ACA between + and -; the line end 00 0D 00 0A
// gives AA0ACg; the byte E9 becomes 00 E9 and gives AOk. With no text the body parameter is left
// out entirely.
TEST_F(HelpPanelTest, MailToTheMakerWithAndWithoutTheSessionText)
{
    const std::string mailto = std::string("mailto:") + CHelpPanel::kSupportAddress + "?subject=unsupported router";
    m_panel->FollowLink("ml");
    m_host.m_lastText = "a b\r\n";
    m_panel->FollowLink("ml");
    // The escape ends before y, which is not a hex digit, so this is three bytes.
    m_host.m_lastText = "x\xe9y";
    m_panel->FollowLink("ml");
    const std::vector<std::string> expected = {mailto, mailto + "&body=a+ACA-b+AA0ACg-", mailto + "&body=x+AOk-y"};
    EXPECT_EQ(m_opened, expected);
    // The address exists in two places, and this keeps them the same.
    EXPECT_EQ(std::string(CHelpPanel::kSupportAddress), std::string(weblinks::SupportMail().utf8_str()));
}

// The opener is tried first and reports failure; then a terminal is started with the host as an
// argument of its own.
TEST_F(HelpPanelTest, TelnetFallsBackToATerminalWithoutAHandler)
{
    m_openerWorks = false;
    m_host.m_host = "router.lan";
    m_panel->FollowLink("telnet");
    EXPECT_EQ(m_opened, std::vector<std::string>{"telnet://router.lan"});
    const std::vector<std::vector<std::string>> expected = {{"x-terminal-emulator", "-e", "telnet", "router.lan"}};
    EXPECT_EQ(m_started, expected);
    // the web interface has no such fallback
    m_panel->FollowLink("router");
    EXPECT_EQ(m_started.size(), 1u);
}

// Hosts with a leading dash, spaces, shell characters, a slash, a line break or a letter outside
// ASCII, and the empty host, are refused before either the opener or the starter is called. The
// opener is set to fail so that a telnet link that got past the check would also show up as a
// started program.
TEST_F(HelpPanelTest, HostileHostsOpenNothing)
{
    m_openerWorks = false;
    for (const char* host : {"-oProxyCommand=x", "a b", "a;b", "$(x)", "", "a\nb", "`id`", "a/b", "h\xc3\xa9"})
    {
        m_host.m_host = wxString::FromUTF8(host);
        m_panel->FollowLink("router");
        m_panel->FollowLink("telnet");
        EXPECT_TRUE(m_opened.empty()) << host;
        EXPECT_TRUE(m_started.empty()) << host;
    }
    // Colons are accepted, so an IPv6 address still works. Nothing was opened in the loop, so the
    // count of one belongs to this host.
    m_host.m_host = "fe80::1";
    m_panel->FollowLink("router");
    EXPECT_EQ(m_opened.size(), 1u);
}

// Sends the link event straight to the panel, so it needs no shown window and no mouse.
TEST_F(HelpPanelTest, LinkEventIsFollowedAndNotLoaded)
{
    m_panel->ShowPageHelp(0);
    const wxString shown = m_panel->GetShownPage();
    wxHtmlLinkInfo info("o_rt");
    wxHtmlLinkEvent event(CHelpPanel::ID_HELP_HTML, info);
    event.SetEventObject(m_panel);
    m_panel->HandleWindowEvent(event);
    guitest::ProcessEvents();
    EXPECT_EQ(m_host.m_options, std::vector<int>{3});
    EXPECT_EQ(m_panel->GetShownPage(), shown);
    // An HTML window's default is to load the link as a page and remember its address; an empty
    // value shows that this did not happen.
    EXPECT_EQ(m_panel->GetOpenedPage(), "");
}

TEST_F(HelpPanelTest, RealClickOnALinkRunsItsCommand)
{
    m_panel->ShowConnectionProblemHelp(4);
    // The click needs real screen coordinates, so the window must be placed before any position is
    // computed.
    ASSERT_TRUE(guitest::ShowAndSettle(m_frame));
    const wxHtmlCell* cell = FindLinkCell(m_panel->GetInternalRepresentation(), "cw");
    ASSERT_NE(cell, nullptr);
    // The cell's position is relative to the whole document. It is moved to the cell's middle,
    // corrected for scrolling, and then turned into screen coordinates for the pointer.
    const wxPoint inWindow =
        m_panel->CalcScrolledPosition(cell->GetAbsPos() + wxPoint(cell->GetWidth() / 2, cell->GetHeight() / 2));
    wxUIActionSimulator sim;
    sim.MouseMove(m_panel->ClientToScreen(inWindow));
    // Lets the panel see the pointer over the link before the button goes down.
    guitest::ProcessEvents();
    sim.MouseClick();
    // The click comes back through the X server some time later, so the result is waited for and
    // not read at once.
    EXPECT_TRUE(guitest::WaitFor([this] { return m_host.m_wizard == 1; }));
    EXPECT_TRUE(m_opened.empty());
    EXPECT_TRUE(m_panel->GetShownPage().Contains("Wrong username or password"));
}
