// The Connections page: made-up "conlist" documents and the scripted router's own, the
// list, its countries and flags, sorting, the filter, the graph, the tips and their
// fixes, host names and the details link.

#include "mainwndtestutil.h"

#include "core/filter.h"
#include "core/ip2countrydb.h"
#include "pages/connectionstab.h"
#include "peers/peerrouter.h"
#include "session/rsshsocket.h"
#include "ui/levelgraph.h"
#include "ui/searchpanel.h"

#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/html/htmlwin.h>
#include <wx/uiaction.h>

#include <arpa/inet.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace
{
// Builds one connection element by plain concatenation. Nothing is escaped, so no argument may
// contain a quote, an ampersand or an angle bracket. The attributes are written destination first,
// while the parameters come source first, in the order of the page's columns.
std::string Entry(const std::string& proto, const std::string& src, const std::string& sport, const std::string& dst,
                  const std::string& dport, const std::string& ttl, const std::string& status)
{
    return "<entry proto=\"" + proto + "\" dst_ip=\"" + dst + "\" dst_port=\"" + dport + "\" src_ip=\"" + src +
           "\" src_port=\"" + sport + "\" ttl=\"" + ttl + "\" status=\"" + status + "\"/>\r\n";
}

// Joins ready-made entries into one document. With an empty vector it still gives an opening and a
// closing tag, which is a valid table without connections.
std::string Conlist(const std::vector<std::string>& entries)
{
    std::string doc = "<conlist>\r\n";
    for (const std::string& e : entries)
        doc += e;
    return doc + "</conlist>\r\n";
}

CCommandResult ConlistResult(const std::string& xml)
{
    CCommandResult r(CMD_CONN_LIST, 0);
    r.m_xml = xml;
    return r;
}

// A name service the test lets answer: "host-<last octet>" for each address.
class CHeldNames
{
public:
    bool Query(uint32_t address, std::string& name)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        // Counted before the wait, so Asked() already includes a lookup that is being held. The
        // tests rely on this to know that one has started.
        ++m_asked;
        m_changed.notify_all();
        // The wait gives the mutex up while it blocks, which lets Asked() and Open() in. The
        // predicate handles spurious wake-ups and also lets a query pass at once when Open() came
        // first.
        m_changed.wait(lock, [this] { return m_open; });
        name = "host-" + std::to_string(ntohl(address) & 0xFF);
        return true;
    }
    // One way: nothing sets m_open back, so every query after this call returns without waiting,
    // and a second call does no harm.
    void Open()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_open = true;
        m_changed.notify_all();
    }
    int Asked()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_asked;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_open = false;
    int m_asked = 0;
};

// Holds one page in a plain frame, with each service of the page replaced by a lambda that records
// the call or returns a member. A test sets the members, calls Make(), hands in documents with
// Feed() and reads back what the page shows.
class CConnectionsTabTest : public CGuiTest
{
protected:
    void SetUp() override
    {
        CGuiTest::SetUp();
        // A skip in the base SetUp() only returns from that function, so it has to be checked here
        // before a window is created.
        if (IsSkipped())
            return;
        store.Load();
        frame = new wxFrame(nullptr, wxID_ANY, "connections", wxPoint(20, 20), wxSize(900, 720));
    }
    void TearDown() override
    {
        // A lookup may still be waiting inside names, which is a member of this fixture. It is
        // released first, so that no thread stays blocked on a mutex and condition that are about
        // to be destroyed.
        names.Open();
        // The frame is null when SetUp() was skipped, or when a test has destroyed it itself.
        if (frame)
            frame->Destroy();
        CGuiTest::TearDown();
    }

    // Creates the page as a child of the frame, which therefore deletes it. Stored filters and
    // settings that the page should find at its start must be in the store before this call. The
    // lambdas capture the fixture, so changes made later to nat, natMax or answer are seen at the
    // next call.
    CConnectionsTab* Make()
    {
        CConnectionsTab::Services s;
        s.imagesDir = wxS(VELMORA_BUILD_DIR "/images/");
        s.countryDir = wxS(VELMORA_BUILD_DIR "/ip2country/");
        s.storage = &store;
        s.config = &config;
        s.natTableMax = [this] { return natMax; };
        s.natParams = [this] { return nat; };
        s.listedConnections = [this](uint32_t n) { listed.push_back(n); };
        s.applyOptimizations = [this] { ++applied; };
        s.refreshNow = [this] { ++refreshed; };
        s.open = [this](const wxString& a) {
            opened.push_back(a.ToStdString());
            return true;
        };
        s.askNumber = [this](const wxString& message, const wxString& prompt, const wxString& caption, long value,
                             long min, long max) {
            // The three texts are joined in the order caption, prompt, message, which differs from
            // the parameter order; the expected strings in the tests follow the joined order.
            asked.push_back((caption + " | " + prompt + " | " + message).ToStdString());
            askedValues.push_back({value, min, max});
            return answer;
        };
        s.nameService = [this](uint32_t a, std::string& n) { return names.Query(a, n); };
        page = new CConnectionsTab(frame, s);
        wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(page, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Layout();
        return page;
    }
    // Hands the document straight to the page's result handler, so no session or router takes
    // part.
    void Feed(const std::string& xml) { page->OnResult(ConlistResult(xml)); }
    // Reads the cells through the page's GetItemText(), in displayed order: row 0 is the first row
    // after filtering and sorting, not the first entry of the document.
    std::vector<std::string> Row(long row)
    {
        std::vector<std::string> cells;
        for (int c = 0; c < CConnectionTable::COLUMNS; ++c)
            cells.push_back(page->GetItemText(row, c).ToStdString());
        return cells;
    }
    // One column from top to bottom, as sorted. When Resolve IP is on, reading an address column
    // also queues lookups for its names, and some tests call this just for that effect.
    std::vector<std::string> Column(int column)
    {
        std::vector<std::string> cells;
        for (long r = 0; r < page->GetList()->GetItemCount(); ++r)
            cells.push_back(page->GetItemText(r, column).ToStdString());
        return cells;
    }
    // The front sample is the newest one. A missing series or one without samples gives
    // UINT64_MAX, so it can't be mistaken for a real count of 0.
    uint64_t Latest(const char* series)
    {
        const auto& all = page->GetGraph()->GetSeries();
        const auto it = all.find(series);
        return it == all.end() || it->second.Samples().empty() ? UINT64_MAX : it->second.Samples().front().value;
    }
    // Sends the event a header click would cause. It goes to the list's own handler and climbs to
    // the page as a command event, so the id has to be the list's.
    void ClickHeader(int column)
    {
        wxListEvent event(wxEVT_LIST_COL_CLICK, CConnectionsTab::ID_LIST);
        event.m_col = column;
        event.SetEventObject(page->GetList());
        page->GetList()->GetEventHandler()->ProcessEvent(event);
    }
    // Follows a link in the tips without a mouse, by sending the link event from the tips window
    // with its id.
    void Link(const wxString& href)
    {
        wxHtmlLinkInfo info(href);
        wxHtmlLinkEvent event(CConnectionsTab::ID_TIPS, info);
        event.SetEventObject(page->GetTips());
        page->GetTips()->GetEventHandler()->ProcessEvent(event);
    }
    void Shot(const char* name)
    {
        // Pictures are taken only when the variable names a folder; otherwise the call does
        // nothing. Pending events are run first so that the window is painted before it is
        // grabbed.
        if (const char* dir = std::getenv("VELMORA_UI_SHOTS"))
        {
            guitest::ProcessEvents();
            const wxRect r = frame->GetScreenRect();
            guitest::SaveScaledPng(guitest::GrabScreen(r), 1, std::string(dir) + "/" + name + ".png");
        }
    }

    // The order of these three matters: config is built from the folder's paths and store keeps a
    // pointer to config. Members are destroyed in reverse, so each outlives its user.
    ConfigFolder folder;
    CConfigData config{folder.user, folder.machine};
    CPropertyStorage store{&config, nullptr};
    wxFrame* frame = nullptr;
    CConnectionsTab* page = nullptr;
    unsigned natMax = 1;
    CNatParams nat;
    std::vector<uint32_t> listed;
    int applied = 0, refreshed = 0;
    std::vector<std::string> opened, asked;
    // The numbers of one askNumber call: the proposed value and the allowed range. The comparison
    // is there for EXPECT_EQ.
    struct Asked
    {
        long value, min, max;
        bool operator==(const Asked& o) const { return value == o.value && min == o.min && max == o.max; }
    };
    std::vector<Asked> askedValues;
    // What askNumber returns; -1 stands for a cancelled prompt.
    long answer = -1;
    CHeldNames names;
};

// One entry for each situation: a private source with a public peer, a UDP entry without a state
// whose peer has no country in the table, and a public source with its protocol in capitals.
const std::string kThree = Conlist({Entry("tcp", "10.1.2.3", "50432", "210.5.6.7", "443", "7439", "ESTABLISHED"),
                                    Entry("udp", "172.16.0.9", "38211", "203.0.113.10", "53", "179", ""),
                                    Entry("TCP", "8.8.8.8", "53", "192.168.10.20", "40000", "30", "TIME_WAIT")});

// Takes one document through the whole page: rows, countries, flags, graph, saved text and the
// count reported back. It then checks which documents replace the rows and which are ignored.
TEST_F(CConnectionsTabTest, ADocumentGivesRowsColumnsFlagsCountsAndTheListedCount)
{
    if (!VELMORA_HAVE_IP2COUNTRY)
        GTEST_SKIP() << "the build has no country table";
    Make();
    ASSERT_TRUE(guitest::ShowAndSettle(frame));
    std::vector<std::string> titles;
    for (int c = 0; c < page->GetList()->GetColumnCount(); ++c)
    {
        wxListItem item;
        item.SetMask(wxLIST_MASK_TEXT);
        page->GetList()->GetColumn(c, item);
        titles.push_back(item.GetText().ToStdString());
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"Protocol", "TTL(sec)", "State", "Src Country", "Source", "Src Port",
                                                "Destination", "Dst Country", "Dst Port"}));
    EXPECT_EQ(page->GetList()->GetColumnWidth(0), 80);
    EXPECT_EQ(page->GetList()->GetColumnWidth(7), 130);
    // (the reset at construction)
    EXPECT_EQ(Latest("Total"), 0u);

    Feed(kThree);
    ASSERT_EQ(page->GetList()->GetItemCount(), 3);
    EXPECT_EQ(listed, (std::vector<uint32_t>{3}));
    // sorted by protocol, descending, at first
    EXPECT_EQ(page->GetSortColumn(), 0);
    // The second entry of the document comes first, because "udp" sorts above both spellings of
    // tcp. Its destination is not private but has no country, so the cell stays empty.
    EXPECT_EQ(Row(0), (std::vector<std::string>{"udp", "179", "", "", "172.16.0.9", "38211", "203.0.113.10", "", "53"}));
    EXPECT_EQ(Row(1), (std::vector<std::string>{"tcp", "7439", "ESTABLISHED", "", "10.1.2.3", "50432", "210.5.6.7",
                                                "China", "443"}));
    EXPECT_EQ(Row(2), (std::vector<std::string>{"TCP", "30", "TIME_WAIT", "United states", "8.8.8.8", "53",
                                                "192.168.10.20", "", "40000"}));
    // flags only for public peers with a country
    EXPECT_EQ(page->GetItemColumnImage(1, 3), -1);
    // An image index of 0 or more is a flag and -1 means no image. Indexes may differ between
    // runs, so only their sign and their difference are checked.
    EXPECT_GE(page->GetItemColumnImage(1, 7), 0);
    EXPECT_GE(page->GetItemColumnImage(2, 3), 0);
    EXPECT_EQ(page->GetItemColumnImage(2, 7), -1);
    EXPECT_EQ(page->GetItemColumnImage(0, 7), -1);
    EXPECT_EQ(page->GetItemColumnImage(1, 4), -1);
    EXPECT_EQ(page->GetItemImage(1, CConnectionsTab::ID_LIST), -1);
    EXPECT_NE(page->GetItemColumnImage(1, 7), page->GetItemColumnImage(2, 3));

    EXPECT_EQ(Latest("Total"), 3u);
    // "tcp" and "TCP" count as the same protocol here, although the rows keep the spelling of the
    // document. The series add up: 2 + 1 + 0 + 0 = 3.
    EXPECT_EQ(Latest("TCP"), 2u);
    EXPECT_EQ(Latest("UDP"), 1u);
    EXPECT_EQ(Latest("ICMP"), 0u);
    EXPECT_EQ(Latest("Other"), 0u);
    EXPECT_EQ(page->GetGraph()->GetSeriesColour("UDP"), wxColour(220, 20, 60));
    EXPECT_TRUE(page->CanSave());
    const std::string saved = page->GetText().ToStdString();
    // The + 2 keeps the line end in the compared part. The saved text follows the displayed order,
    // so the UDP row is its first line, and an empty country leaves its label with nothing after
    // it.
    EXPECT_EQ(saved.substr(0, saved.find("\r\n") + 2),
              "Protocol: udp\tTTL: 179\tSrc: 172.16.0.9\tSrc Port: 38211\tSrc Country: \tDst: 203.0.113.10\tDst Port: "
              "53\tDst Country: \r\n");
    Shot("connections-made-up");

    // a document that is no conlist changes nothing; an empty one empties the page
    Feed("<arptable/>");
    // An empty string is treated like a foreign document: the three rows stay.
    Feed("");
    EXPECT_EQ(page->GetList()->GetItemCount(), 3);
    Feed("<conlist/>\r\n");
    EXPECT_EQ(page->GetList()->GetItemCount(), 0);
    // Just two counts were reported, 3 and 0, so the two ignored documents did not reach the
    // listed count either.
    EXPECT_EQ(listed, (std::vector<uint32_t>{3, 0}));
    EXPECT_EQ(Latest("Total"), 0u);
    EXPECT_EQ(Latest("TCP"), 0u);
    EXPECT_FALSE(page->CanSave());
    EXPECT_EQ(page->GetText(), "");
}

// The direction belongs to the class and not to one page, so an earlier test may have left it
// either way. That is why it is read first and the checks are written relative to it.
TEST_F(CConnectionsTabTest, HeaderClicksSortBothWaysAndEveryClickFlipsTheDirection)
{
    Make();
    Feed(kThree);
    const bool before = CConnectionsTab::IsDescending();
    ClickHeader(4);
    EXPECT_EQ(page->GetSortColumn(), 4);
    EXPECT_NE(CConnectionsTab::IsDescending(), before);
    const std::vector<std::string> first = Column(4);
    ClickHeader(4);
    std::vector<std::string> second = Column(4);
    // The three sources differ, so with no ties the second order must be the exact reverse of the
    // first.
    EXPECT_EQ(std::vector<std::string>(second.rbegin(), second.rend()), first);
    const std::vector<std::string> ascending = {"8.8.8.8", "10.1.2.3", "172.16.0.9"};
    EXPECT_TRUE(first == ascending || second == ascending);
    // another column keeps flipping
    const bool now = CConnectionsTab::IsDescending();
    // Choosing a different column does not reset the direction. If it was descending, this click
    // gives 30, 179, 7439, which is also order by number: as text, 179 would come before 30.
    ClickHeader(1);
    EXPECT_NE(CConnectionsTab::IsDescending(), now);
    EXPECT_EQ(Column(1), now ? (std::vector<std::string>{"30", "179", "7439"})
                             : (std::vector<std::string>{"7439", "179", "30"}));
}

TEST_F(CConnectionsTabTest, ASrcCountryFilterRuleShowsThePeersOfThatCountry)
{
    if (!VELMORA_HAVE_IP2COUNTRY)
        GTEST_SKIP() << "the build has no country table";
    CFilter f;
    f.m_name = "China";
    f.m_active = true;
    // Column 3 is "Src Country", so the rule tests the country name worked out from the source
    // address, not a value found in the document.
    f.m_rules.emplace_back(3, CFilterRule::RULE_EQUAL, "China");
    // Saved before Make() and marked active, so the page starts with the filter already applied
    // and nothing has to be picked.
    store.SaveFilters(1, {f});
    Make();
    // The second entry has the same Chinese address as its destination. It must stay hidden,
    // because the rule looks at the source country alone.
    Feed(Conlist({Entry("tcp", "210.5.6.7", "1", "10.0.0.1", "2", "5", ""),
                  Entry("tcp", "10.0.0.2", "3", "210.5.6.7", "4", "5", ""),
                  Entry("tcp", "8.8.8.8", "5", "10.0.0.3", "6", "5", "")}));
    EXPECT_EQ(Column(4), (std::vector<std::string>{"210.5.6.7"}));
    // the graph counts every connection, not only the shown ones
    EXPECT_EQ(page->GetCounts().m_total, 3u);
}

// Checks the boundary of the UDP tip: exactly half the table shows it, and one entry less hides
// both the tip and its window.
TEST_F(CConnectionsTabTest, HalfTheTableInUdpShowsTheUdpTip)
{
    natMax = 1024;
    Make();
    std::vector<std::string> entries;
    // The first 512 of 1024 entries are UDP, which makes 50%. The modulo keeps the last octet of
    // the source between 1 and 250.
    for (int i = 0; i < 1024; ++i)
        entries.push_back(Entry(i < 512 ? "udp" : "tcp", "10.0.0." + std::to_string(i % 250 + 1), std::to_string(i),
                                "8.8.8.8", "53", std::to_string(i), ""));
    Feed(Conlist(entries));
    EXPECT_EQ(page->GetTipRows(), 1);
    EXPECT_TRUE(page->GetTips()->IsShown());
    EXPECT_NE(page->GetTipsPage().find("Too many UDP connections[512 of 1024, 50%]"), wxString::npos);
    // one fewer: below half
    entries[511] = Entry("tcp", "10.0.0.1", "1", "8.8.8.8", "53", "1", "");
    Feed(Conlist(entries));
    EXPECT_EQ(page->GetTipRows(), 0);
    EXPECT_FALSE(page->GetTips()->IsShown());
}

// Follows a tip's link to the number prompt, then to the advanced settings in the store, and
// finally to the calls that apply the settings and refresh.
TEST_F(CConnectionsTabTest, TimeoutTipsFixTheirSettingWithTheValueEntered)
{
    nat.m_tcpEstablished = 432000;
    nat.m_udpTimeout = 180;
    // With 4096 places the single UDP entry is far below half, so the tip about too many
    // connections adds no row and only the two timeout tips remain.
    natMax = 4096;
    Make();
    Feed(kThree);
    EXPECT_EQ(page->GetTipRows(), 2);
    EXPECT_NE(page->GetTipsPage().find("<a href='ip_conntrack_tcp_timeout_established'>"), wxString::npos);
    // The 179 is the TTL of the UDP entry in the document, not the 180 set in nat above.
    EXPECT_NE(page->GetTipsPage().find("NAT UDP timeout is too high[179 sec]"), wxString::npos);

    // cancelled: nothing changes
    Link("ip_conntrack_tcp_timeout_established");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], "Input timeout value | Timeout: | Input NAT ESTABLISHED TCP timeout value in seconds.\nYou can "
                        "change it late on using Tools\\Otions\\General\\Advanced button.");
    // One hour is proposed, and the prompt takes from 1 second up to 86400, a full day.
    EXPECT_EQ(askedValues[0], (Asked{3600, 1, 86400}));
    EXPECT_EQ(applied, 0);
    EXPECT_TRUE(store.GetAdvancedList().empty());

    // Switched on beforehand, so that the fix can be seen switching it off.
    store.SetBool("e_nat_opt", true);
    answer = 7200;
    Link("ip_conntrack_tcp_timeout_established");
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(refreshed, 1);
    // The default passed is true, so a missing key would read as true. A false result proves that
    // the fix really stored the value, also for e_tcp_opt, which this test does not set.
    EXPECT_FALSE(store.GetBool("e_nat_opt", true));
    EXPECT_FALSE(store.GetBool("e_tcp_opt", true));
    EXPECT_TRUE(store.GetAdvancedOpt());
    const CPropertyStorage::AdvancedList values = store.GetAdvancedList();
    // Searches the copy taken on the line above and gives "missing" for an absent key, so that a
    // failed check names the problem.
    const auto value = [&values](const char* key) {
        for (const auto& kv : values)
            if (kv.first == key)
                return kv.second.ToStdString();
        return std::string("missing");
    };
    EXPECT_EQ(value("ip_conntrack_tcp_timeout_established"), "7200");
    // Fixing one timeout stores other timeouts of the list too, with values the user was not asked
    // for.
    EXPECT_EQ(value("ip_conntrack_tcp_timeout_close"), "10");
    EXPECT_EQ(value("ip_conntrack_generic_timeout"), "600");

    answer = 60;
    Link("fix_nat_udp_timeout");
    // Three prompts so far: the cancelled one, the established timeout and this one.
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[2], "Input NAT UDP timeout value | UDT Timeout[ip_conntrack_udp_timeout]: | Input NAT UDP timeout "
                        "value in seconds, recommended value 60.\nYou can change it late on using "
                        "Tools\\Otions\\General\\Advanced button.");
    EXPECT_EQ(askedValues[2], (Asked{60, 1, 86400}));
    EXPECT_EQ(value("ip_conntrack_tcp_timeout_established"), "7200");
    // A new copy is needed, because values was taken before the second fix.
    const CPropertyStorage::AdvancedList after = store.GetAdvancedList();
    bool udp = false;
    for (const auto& kv : after)
        udp = udp || (kv.first == "ip_conntrack_udp_timeout" && kv.second == "60");
    EXPECT_TRUE(udp);
    EXPECT_EQ(applied, 2);

    // another link does nothing
    Link("https://example.org/");
    EXPECT_EQ(asked.size(), 3u);
}

TEST_F(CConnectionsTabTest, ResolveIPShowsNamesAndOffDropsThePendingLookups)
{
    Make();
    ASSERT_TRUE(guitest::ShowAndSettle(frame));
    ASSERT_TRUE(page->GetResolver());
    EXPECT_FALSE(page->GetResolve());
    // All three are tcp, so sorting by protocol ties and the rows stay in document order. The
    // destinations end in different octets, which gives each one a different made-up name.
    Feed(Conlist({Entry("tcp", "10.0.0.1", "1", "8.8.8.8", "2", "5", ""),
                  Entry("tcp", "10.0.0.2", "3", "8.8.4.4", "4", "5", ""),
                  Entry("tcp", "10.0.0.3", "5", "1.1.1.1", "6", "5", "")}));
    // off: no lookups at all
    Column(4);
    Column(6);
    EXPECT_EQ(page->GetResolver()->GetRequestCount(), 0u);
    EXPECT_EQ(names.Asked(), 0);

    // the check box clicked as a user does
    wxCheckBox* box = dynamic_cast<wxCheckBox*>(page->FindWindow(CConnectionsTab::ID_RESOLVE));
    ASSERT_TRUE(box);
    wxUIActionSimulator sim;
    const auto click = [&] {
        // Aims 8 pixels in from the left edge at half height, so that the width of the control
        // does not matter. Events run between move and click to let the window notice the pointer
        // first.
        sim.MouseMove(box->GetScreenRect().GetLeftTop() + wxPoint(8, box->GetSize().y / 2));
        guitest::ProcessEvents();
        sim.MouseClick();
    };
    click();
    // The simulated click arrives through the event queue, so its effect has to be waited for.
    ASSERT_TRUE(guitest::WaitFor([&] { return page->GetResolve(); }));
    EXPECT_TRUE(config.GetEnableIPResolve());
    // No name has arrived yet, so the addresses are still shown. This read also queues the three
    // destinations.
    EXPECT_EQ(Column(6), (std::vector<std::string>{"8.8.8.8", "8.8.4.4", "1.1.1.1"}));
    // one lookup held in the name service, the others pending
    ASSERT_TRUE(guitest::WaitFor([&] { return names.Asked() == 1; }));
    // At least three lookups were queued and only one has reached the held service, so two or more
    // must be left.
    EXPECT_GE(page->GetResolver()->GetRequestCount(), 2u);

    click();
    ASSERT_TRUE(guitest::WaitFor([&] { return !page->GetResolve(); }));
    EXPECT_FALSE(config.GetEnableIPResolve());
    // The count drops to 0 although the service has not answered yet: waiting requests are thrown
    // away, without waiting for the running one.
    EXPECT_EQ(page->GetResolver()->GetRequestCount(), 0u);
    EXPECT_EQ(Column(6), (std::vector<std::string>{"8.8.8.8", "8.8.4.4", "1.1.1.1"}));

    // on again: the names arrive through the event loop and are shown
    names.Open();
    page->SetResolve(true);
    ASSERT_TRUE(guitest::WaitFor([&] {
        return Column(6) == std::vector<std::string>{"host-8", "host-4", "host-1"};
    }, 10000)) << testing::PrintToString(Column(6));
    // names off: addresses again, names kept for later
    page->SetResolve(false);
    EXPECT_EQ(Column(6), (std::vector<std::string>{"8.8.8.8", "8.8.4.4", "1.1.1.1"}));
}

TEST_F(CConnectionsTabTest, TheDetailsButtonOpensThePublicPeersPageWithTheAddressEncoded)
{
    Make();
    ASSERT_TRUE(guitest::ShowAndSettle(frame));
    Feed(Conlist({Entry("tcp", "10.0.0.1", "1", "8.8.8.8", "2", "5", ""),
                  Entry("udp", "1.1.1.1", "3", "10.0.0.2", "4", "5", "")}));
    ClickHeader(0); // ascending by protocol: tcp, udp
    // A click flips a direction shared by all pages, so the first click may land on descending.
    // One more click then gives tcp in row 0 and udp in row 1.
    if (CConnectionsTab::IsDescending())
        ClickHeader(0);
    wxWindow* button = page->FindWindow(CConnectionsTab::ID_DETAILS);
    ASSERT_TRUE(button);
    const auto enabled = [&] {
        // Enabling is done through update-UI events, which normally run when the program is idle.
        // They are forced here, and the recursion is needed to reach the button from the page.
        page->UpdateWindowUI(wxUPDATE_UI_RECURSE);
        return button->IsEnabled();
    };
    EXPECT_FALSE(enabled());
    page->GetList()->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    EXPECT_TRUE(enabled());
    wxCommandEvent press(wxEVT_BUTTON, CConnectionsTab::ID_DETAILS);
    press.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(press);
    // The list allows several selected rows, so row 0 is cleared before row 1 is selected.
    page->GetList()->SetItemState(0, 0, wxLIST_STATE_SELECTED);
    page->GetList()->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    button->GetEventHandler()->ProcessEvent(press);
    // The public side is chosen wherever it stands: the destination in the first row, the source
    // in the second.
    EXPECT_EQ(opened, (std::vector<std::string>{
                          "https://velmora.example.org/index.php?option=com_jumi&fileid=3&src=8.8.8.8",
                          "https://velmora.example.org/index.php?option=com_jumi&fileid=3&src=1.1.1.1"}));
    page->GetList()->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    EXPECT_FALSE(enabled()) << "two rows selected";
    // Space, ampersand and equals sign become %20, %26 and %3D. Left as they are, the last two
    // would split the address into a further parameter.
    EXPECT_EQ(CConnectionsTab::DetailsLink("a b&c=d").ToStdString(),
              "https://velmora.example.org/index.php?option=com_jumi&fileid=3&src=a%20b%26c%3Dd");
}

TEST_F(CConnectionsTabTest, ThePageGoesWhileTheNameServiceHoldsALookup)
{
    // the page stops its resolver before its list goes, with a lookup still running
    Make();
    Feed(kThree);
    page->SetResolve(true);
    // These reads queue the lookups; SetResolve() alone might not have asked for a name yet.
    Column(4);
    Column(6);
    // Waits until a lookup is really inside the service, otherwise the frame could go before the
    // case under test exists.
    ASSERT_TRUE(guitest::WaitFor([&] { return names.Asked() == 1; }));
    frame->Destroy();
    // Cleared so that TearDown() does not destroy the frame a second time.
    frame = nullptr;
    // the held lookup ends once the service answers; the page is gone by then
    names.Open();
    guitest::ProcessEvents();
}

// --- against the scripted router ---

class CConnectionsRouterTest : public CMainWndTest
{
protected:
    ~CConnectionsRouterTest() override
    {
        // The window is closed first, while everything it uses still exists. The host key store is
        // set for the socket class as a whole, so it is cleared to keep later tests from
        // inheriting the pointer.
        Close();
        CRSSHSocket::SetHostKeyStore(nullptr);
    }
};

// Runs the main window once per router fixture: log in, let the polling fetch the table, and
// compare the real page with the known number of rows.
TEST_F(CConnectionsRouterTest, TheRoutersConntrackTableFillsThePage)
{
    const struct
    {
        const char* fixture;
        size_t rows;
        // Only the protocol and the first eight characters of the source are compared, such as
        // "192.168.". An empty source, as in the last case, turns the second check off.
        std::vector<std::string> tcpRow; // a row of the "tcp" protocol (its LAN side where given)
    } cases[] = {
        {"linux24", 11, {"tcp", "431999", "ESTABLISHED", "", "192.168.1.100", "49213", "198.51.100.80", "", "443"}},
        {"linux26", 3, {"tcp", "7439", "ESTABLISHED", "", "192.168.10.20", "50432", "198.51.100.9", "", "22"}},
        {"linux26-public", 12, {"tcp", "", "", "", "", "", "", "", ""}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.fixture);
        CPeerRouter router(false, c.fixture);
        if (!router.Start())
            GTEST_SKIP() << router.Reason();
        {
            // Written through a store of its own that is gone before the window is made, so the
            // window finds the setting in the shared config.
            CPropertyStorage s(&config, nullptr);
            s.Load();
            s.SetInt("gui_updt_speed", 1);
        }
        StoreConnection(wxS("127.0.0.1"), router.Port(), router.Proto(), router.User(), router.Password(),
                        wxS("login"));
        Make(false);
        // every page but this one stands in
        std::map<CMainWnd::PageKind, wxWindow*> pages;
        const CMainWnd::PageFactory others = TestPages(&pages, true);
        frame->SetPageFactory([others](CMainWnd::PageKind kind, wxWindow* parent) -> wxWindow* {
            return kind == CMainWnd::PAGE_CONNECTIONS ? nullptr : others(kind, parent);
        });
        frame->Start();
        CConnectionsTab* tab = nullptr;
        ASSERT_TRUE(guitest::WaitFor(
            [&] {
                // The page is looked up again on each try, because it may not exist at first. Both
                // conditions must hold: the page is there and it shows the expected number of
                // rows.
                tab = dynamic_cast<CConnectionsTab*>(frame->GetPage(CMainWnd::PAGE_CONNECTIONS));
                return tab && tab->GetVisibleRowCount() == c.rows;
            },
            60000))
            << (tab ? tab->GetVisibleRowCount() : 0) << "\n" << router.Received();
        // The number goes from the page back to the window's resource monitor, the real receiver
        // of the count the other tests record.
        EXPECT_EQ(frame->GetLogic().GetResourceMonitor().GetListedConnections(), c.rows);
        bool found = false;
        for (long r = 0; r < static_cast<long>(c.rows) && !found; ++r)
            if (tab->GetItemText(r, 0) == "tcp")
            {
                found = true;
                // rows sorted by protocol descending: tcp rows in table order after udp
                std::vector<std::string> cells;
                for (int col = 0; col < CConnectionTable::COLUMNS; ++col)
                    cells.push_back(tab->GetItemText(r, col).ToStdString());
                EXPECT_EQ(cells[0], c.tcpRow[0]);
                if (!c.tcpRow[4].empty())
                {
                    EXPECT_EQ(cells[4].substr(0, 8), c.tcpRow[4].substr(0, 8));
                }
            }
        EXPECT_TRUE(found);
        // peers on the Internet have their flags, both ways; the others none
        int flags = 0;
        for (long r = 0; r < static_cast<long>(c.rows); ++r)
            for (int col : {3, 7})
            {
                const int flag = tab->GetItemColumnImage(r, col);
                const bool named = !tab->GetItemText(r, col).empty();
                // A cell has a flag exactly when it has a country name; either one without the
                // other fails.
                EXPECT_EQ(flag >= 0, named) << r << " " << col;
                flags += flag >= 0 ? 1 : 0;
            }
        if (VELMORA_HAVE_IP2COUNTRY)
        {
            // The public fixture gives 12 flags over its 12 rows, counting both country columns.
            // The other two give none.
            EXPECT_EQ(flags, std::string(c.fixture) == "linux26-public" ? 12 : 0);
        }
        const CProtocolCounts& n = tab->GetCounts();
        EXPECT_EQ(n.m_total, c.rows);
        EXPECT_GT(n.m_tcp, 0u);
        EXPECT_GT(n.m_udp, 0u);
        // The window closes before its router stops, so nothing is polling a server that has gone.
        // The capabilities are global and are reset so that the next fixture is not judged by this
        // one's.
        Close();
        ResetRouterCaps(g_routerCaps);
        router.Stop();
    }
}
} // namespace
