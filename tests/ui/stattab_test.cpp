// The Bandwidth page: the router's own ping summary, the interface list, the rates and
// totals of the shown interface, the colours in the settings, the time range, the reset
// and its line of the status report. The scripted router's own counters are in
// mainwndpeers_test.cpp.

#include "pages/stattab.h"

#include "core/configdata.h"
#include "core/propertystorage.h"
#include "core/xmldoc.h"
#include "pages/bandwidthreport.h"
#include "pages/interfacelist.h"
#include "pages/pingsummary.h"
#include "peers/configfolder.h"
#include "session/commandcode.h"
#include "session/commandresult.h"
#include "ui/levelgraph.h"
#include "ui/traficcolorselector.h"
#include "ui/traficgraph.h"
#include "graphtestutil.h"

#include <gtest/gtest.h>

#include <wx/combobox.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>

#include <string>
#include <tuple>
#include <vector>

namespace
{
// An "intstat" document as the Linux processor builds it.
std::string IntStat(const std::vector<std::tuple<const char*, std::string, std::string>>& entries)
{
    // Counters are passed as text, so tests write the digits out themselves. XML_CHILD sends the
    // attributes to the entry just added and not to the root.
    CXMLDoc doc;
    doc.AddElement("intstat");
    for (const auto& e : entries)
    {
        doc.AddElement("entry", std::string(), true);
        doc.SetAttribute(XML_CHILD, "name", std::get<0>(e));
        doc.SetAttribute(XML_CHILD, "recv", std::get<1>(e));
        doc.SetAttribute(XML_CHILD, "transm", std::get<2>(e));
    }
    return doc.GetDocument();
}

// Joins the figures into one string, so that a table row compares count, order and values at once:
// two pings give "20/30 2/2", a host not found gives "unknown", and no figure gives the empty
// string.
std::string Figures(const std::vector<CPingFigure>& figures)
{
    std::string out;
    for (const CPingFigure& f : figures)
        out += (out.empty() ? "" : " ") + (f.unknownHost ? std::string("unknown") : std::to_string(f.rtt) + "/" +
                                                                                        std::to_string(f.jitter));
    return out;
}

// The newest value of a series of the round-trip graph, -1 without one.
long long Newest(CLevelGraph* graph, const wxString& series)
{
    // The newest sample is at the front. The signed result keeps -1 apart from a real zero sample,
    // which a reset or an unknown host adds.
    const auto it = graph->GetSeries().find(series);
    return it == graph->GetSeries().end() || it->second.Samples().empty()
               ? -1
               : static_cast<long long>(it->second.Samples().front().value);
}

size_t Count(CLevelGraph* graph, const wxString& series)
{
    const auto it = graph->GetSeries().find(series);
    return it == graph->GetSeries().end() ? 0 : it->second.Samples().size();
}
} // namespace

// The round trip is the average cut to whole milliseconds, 20.7 to 20. The jitter is maximum less
// minimum, cut after the subtraction: 41.2 - 10.5 = 30.7 gives 30, while cutting first would give
// 41 - 10 = 31.
TEST(PingSummary, RoundTripAndJitterOfEachCompletePingWithoutLoss)
{
    const std::string ping = "PING router (192.168.1.1): 56 data bytes\n";
    const std::string sent3 = "3 packets transmitted, 3 packets received, 0% packet loss\n";
    const std::string summary = "round-trip min/avg/max = 10.5/20.7/41.2 ms\n";
    // A figure needs a PING line with a host, a packets line without loss and the min/avg/max
    // line; a ping that lacks one of them leaves no figure. The two rows with numbers above 3600
    // still give a figure, but 0/0. An unknown host gives its own figure and ends the reading, so
    // the complete ping after it is not reported. The row with 600 filler characters shows that
    // the summary is found far inside a line.
    const struct
    {
        const char* what;
        std::string output;
        const char* figures;
    } cases[] = {
        {"the three lines", ping + sent3 + summary, "20/30"},
        {"CR LF and the echo's line end first", "\r\n" "PING router (192.168.1.1): 56 data bytes\r\n"
                                                "3 packets transmitted, 3 packets received, 0% packet loss\r\n"
                                                "round-trip min/avg/max = 10.5/20.7/41.2 ms\r\n",
         "20/30"},
        {"a packet lost", ping + "3 packets transmitted, 2 packets received, 33% packet loss\n" + summary, ""},
        {"a maximum over an hour", ping + sent3 + "round-trip min/avg/max = 10.5/20.7/4000.0 ms\n", "0/0"},
        {"a minimum over an hour", ping + sent3 + "round-trip min/avg/max = 3600.5/3700.0/3800.0 ms\n", "0/0"},
        {"no PING line", sent3 + summary, ""},
        {"no packets line", ping + summary, ""},
        {"a host name that is empty", "PING \n" + sent3 + summary, ""},
        {"two pings", ping + sent3 + summary + ping + sent3 + "round-trip min/avg/max = 1.0/2.9/3.5 ms\n", "20/30 2/2"},
        {"the summary on the last line without a line end", ping + sent3 + "round-trip min/avg/max = 1/2/3 ms",
         "2/2"},
        {"an unknown host stops the reading", "ping: Unknown host nowhere\n" + ping + sent3 + summary, "unknown"},
        {"after a complete ping", ping + sent3 + summary + "PING x\nping: Unknown host x\n", "20/30 unknown"},
        {"the other ping's format", "PING 10.0.0.1 (10.0.0.1) 56(84) bytes of data.\n"
                                    "3 packets transmitted, 3 received, 0% packet loss, time 2003ms\n"
                                    "rtt min/avg/max/mdev = 0.041/0.052/0.060/0.008 ms\n",
         ""},
        {"numbers cut by a long line", ping + sent3 + std::string(600, 'x') + summary, "20/30"},
        {"nothing", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Figures(CPingSummary::Read(c.output)), c.figures) << c.what;

    // The scripted router's busybox output.
    const std::string fixture = testutil::ReadFile(VELMORA_TESTS_DIR "/fixtures/linux26/out/ping.txt");
    EXPECT_EQ(Figures(CPingSummary::Read(fixture)), "12/0");
}

// Read keeps state between calls: it appends the names it has not met before and returns the
// update of that one document. Positions already given out stay put, so an index into the list
// remains good.
TEST(InterfaceList, NamesInTheOrderFirstSeenAndTheLastPppPreferred)
{
    CInterfaceList list;
    EXPECT_EQ(list.DefaultSelection(), -1);
    CInterfaceList::Update u = list.Read(IntStat({{"eth0", "10", "20"}, {"ppp0", "30", "40"}, {"br0", "50", "60"}}));
    EXPECT_TRUE(u.parsed && u.intstat && u.added);
    ASSERT_EQ(u.entries.size(), 3u);
    EXPECT_EQ(u.entries[1].name, wxS("ppp0"));
    EXPECT_EQ(u.entries[1].recv, 30u);
    EXPECT_EQ(u.entries[1].transm, 40u);
    EXPECT_EQ(list.GetNames(), (std::vector<wxString>{wxS("eth0"), wxS("ppp0"), wxS("br0")}));
    EXPECT_EQ(list.DefaultSelection(), 1);

    // eth0 and br0 come in another order here but keep places 0 and 2. Only ppp1 is new, so it
    // goes to the end as index 3, and as the ppp name met last it takes the preference over from
    // ppp0.
    u = list.Read(IntStat({{"br0", "1", "1"}, {"ppp1", "1", "1"}, {"eth0", "1", "1"}}));
    EXPECT_TRUE(u.added);
    EXPECT_EQ(list.GetNames(), (std::vector<wxString>{wxS("eth0"), wxS("ppp0"), wxS("br0"), wxS("ppp1")}));
    EXPECT_EQ(list.GetPreferred(), wxS("ppp1"));
    EXPECT_EQ(list.DefaultSelection(), 3);
    u = list.Read(IntStat({{"eth0", "1", "1"}}));
    EXPECT_FALSE(u.added);

    CInterfaceList noPpp;
    noPpp.Read(IntStat({{"lo", "1", "1"}, {"eth1", "2", "2"}}));
    EXPECT_EQ(noPpp.DefaultSelection(), 0);

    // Bad texts and other documents add no name.
    CInterfaceList bad;
    u = bad.Read("<intstat><entry name=\"eth0\"");
    EXPECT_FALSE(u.parsed);
    // A well-formed document with another root counts as parsed but not as intstat. Its entry has
    // a familiar shape and is still left out, so a caller has to look at both flags.
    u = bad.Read("<conlist><entry name=\"eth0\" recv=\"1\"/></conlist>");
    EXPECT_TRUE(u.parsed);
    EXPECT_FALSE(u.intstat);
    EXPECT_TRUE(u.entries.empty());
    EXPECT_TRUE(bad.GetNames().empty());

    // Reading takes the leading digits and stops at the first other character, so 12x is 12 and a
    // text without leading digits is 0. One past 2^64 - 1 stays at UINT64_MAX, where plain
    // arithmetic would wrap to 0. strtoull would differ on the last two rows: it skips the blank
    // and turns -5 into a huge number.
    const struct
    {
        const char* text;
        uint64_t value;
    } counters[] = {{"0", 0},
                    {"1165321440", 1165321440u},
                    {"18446744073709551615", UINT64_MAX},
                    {"18446744073709551616", UINT64_MAX},
                    {"99999999999999999999999", UINT64_MAX},
                    {"12x", 12},
                    {"", 0},
                    {"abc", 0},
                    {"-5", 0},
                    {" 7", 0}};
    for (const auto& c : counters)
        EXPECT_EQ(CInterfaceList::ParseCounter(c.text), c.value) << c.text;
}

TEST(BandwidthReport, RatesTotalsRttAndJitter)
{
    // The rates and totals arrive as finished text with their units; Format adds a unit to rtt and
    // jitter alone.
    CBandwidthReport r;
    r.recvRate = wxS("100.0 kbit/s");
    r.totalRecv = wxS("1.4 GiB");
    r.transmRate = wxS("800 bits/s");
    r.totalTransm = wxS("171.7 MiB");
    r.rtt = 20;
    r.jitter = 30;
    EXPECT_EQ(r.Format(), wxS("Receiving: 100.0 kbit/s, Total Received: 1.4 GiB, Sending: 800 bits/s, "
                              "Total Sent: 171.7 MiB, RTT: 20 ms, Jitter: 30 ms"));
}

class CStatTabTest : public CGraphTest
{
protected:
    void SetUp() override
    {
        CGraphTest::SetUp();
        if (IsSkipped())
            return;
        store.Load();
        m_frame->SetClientSize(800, 600);
    }

    CStatTab* Make()
    {
        // The page takes its time from m_now, so a test moves the clock by hand and the rates come
        // out exact. The frame owns the page, and a test may make a second one beside the first.
        CStatTab* page = new CStatTab(m_frame, &store, [this] { return m_now; });
        m_frame->Layout();
        return page;
    }

    std::vector<std::string> Items(CStatTab* page) const
    {
        std::vector<std::string> out;
        for (unsigned i = 0; i < page->GetInterfaceBox()->GetCount(); ++i)
            out.push_back(page->GetInterfaceBox()->GetString(i).ToStdString());
        return out;
    }
    std::vector<std::string> Labels(CStatTab* page) const
    {
        std::vector<std::string> out;
        // The order is receive rate, total received, send rate, total sent.
        for (int i = 0; i < 4; ++i)
            out.push_back(page->GetValueLabel(i)->GetLabel().ToStdString());
        return out;
    }

    ConfigFolder folder;
    CConfigData config{folder.user, folder.machine};
    CPropertyStorage store{&config, nullptr};
};

TEST_F(CStatTabTest, TheInterfacesInTheOrderFirstSeenWithPpp0SelectedAndTheUsersChoiceKept)
{
    CStatTab* page = Make();
    EXPECT_EQ(page->GetName(), wxS("panel"));
    EXPECT_EQ(page->GetHelpTopic(), 3);
    EXPECT_EQ(page->GetItemImage(), -1);
    EXPECT_EQ(page->GetInterfaceBox()->GetId(), CStatTab::ID_INTERFACE);
    EXPECT_EQ(page->GetRecvSelector()->GetId(), CStatTab::ID_RECV_COLOUR);
    EXPECT_EQ(page->GetTransmSelector()->GetId(), CStatTab::ID_TRANSM_COLOUR);
    EXPECT_EQ(Labels(page), std::vector<std::string>(4, "          ")) << "ten blanks before the first result";

    page->OnInterfaceStats(IntStat({{"eth0", "1000", "100"}, {"ppp0", "2000", "200"}, {"br0", "3000", "300"}}));
    EXPECT_EQ(Items(page), (std::vector<std::string>{"eth0", "ppp0", "br0"}));
    EXPECT_EQ(page->GetInterfaceBox()->GetSelection(), 1);
    EXPECT_EQ(page->GetTraficGraph()->GetShownInterface(), wxS("ppp0"));

    // The user picks br0 (as the combo box tells it); a new interface keeps that choice.
    page->GetInterfaceBox()->SetSelection(2);
    // SetSelection sends no event in wx, so the page would not learn of the choice without this
    // one.
    wxCommandEvent picked(wxEVT_COMBOBOX, CStatTab::ID_INTERFACE);
    picked.SetInt(2);
    picked.SetEventObject(page->GetInterfaceBox());
    page->GetInterfaceBox()->GetEventHandler()->ProcessEvent(picked);
    EXPECT_EQ(page->GetTraficGraph()->GetShownInterface(), wxS("br0"));
    m_now += 10;
    // br0 is absent from this document and ppp1 would be the new default, so the selection stays
    // at 2 only because the user's choice outranks the preference.
    page->OnInterfaceStats(IntStat({{"wl0", "1", "1"}, {"ppp1", "1", "1"}, {"ppp0", "2000", "200"}}));
    EXPECT_EQ(Items(page), (std::vector<std::string>{"eth0", "ppp0", "br0", "wl0", "ppp1"}));
    EXPECT_EQ(page->GetInterfaceBox()->GetSelection(), 2);
    EXPECT_EQ(page->GetTraficGraph()->GetShownInterface(), wxS("br0"));

    // Without a ppp interface the first one is shown.
    CStatTab* other = Make();
    other->OnInterfaceStats(IntStat({{"lo", "1", "1"}, {"eth1", "2", "2"}}));
    EXPECT_EQ(other->GetInterfaceBox()->GetSelection(), 0);
    EXPECT_EQ(other->GetTraficGraph()->GetShownInterface(), wxS("lo"));
}

TEST_F(CStatTabTest, RatesAndTotalsOfTheShownInterfaceFromItsCounters)
{
    CStatTab* page = Make();
    // OnResult goes by the command code: interface counters are read from m_xml, a ping's output
    // from m_text.
    CCommandResult stats(CMD_IF_STATS, 0);
    stats.m_xml = IntStat({{"eth0", "5000", "5000"}, {"ppp0", "1523371840", "180044211"}});
    page->OnResult(stats);
    // The totals come from the newest counter alone: 1523371840 / 2^30 is 1.4 GiB and 180044211 /
    // 2^20 is 171.7 MiB. Totals thus scale by 1024, while the rates below scale by 1000.
    EXPECT_EQ(Labels(page), (std::vector<std::string>{"0 bits/s", "1.4 GiB", "0 bits/s", "171.7 MiB"}))
        << "one sample: no rate yet";
    m_now += 10;
    stats.m_xml = IntStat({{"eth0", "5000", "5000"}, {"ppp0", "1523496840", "180054211"}});
    page->OnResult(stats);
    // 125000 bytes in 10 s are 100 kbit/s; 10000 bytes 8 kbit/s
    EXPECT_EQ(Labels(page), (std::vector<std::string>{"100.0 kbit/s", "1.4 GiB", "8.0 kbit/s", "171.7 MiB"}));
    // ppp refers into the graph's own series and is read again after the later steps, so results
    // and the reset have to change that series in place and not replace it.
    const CTraficSeries& ppp = page->GetTraficGraph()->GetRecvSeries().at(wxS("ppp0"));
    ASSERT_EQ(ppp.Samples().size(), 2u);
    EXPECT_EQ(ppp.Samples().front().time, m_now);
    EXPECT_EQ(page->GetTraficGraph()->GetRecvSeries().at(wxS("eth0")).Samples().size(), 2u) << "every interface";

    // A counter that dropped (a restart) gives no rate.
    m_now += 10;
    // Each direction is judged by itself: received falls from 1523496840 to 1000 and gives 0
    // bits/s instead of a huge wrapped difference, while sent grows by 10000 bytes in 10 s and
    // keeps its 8.0 kbit/s.
    stats.m_xml = IntStat({{"ppp0", "1000", "180064211"}});
    page->OnResult(stats);
    EXPECT_EQ(Labels(page), (std::vector<std::string>{"0 bits/s", "1000 bytes", "8.0 kbit/s", "171.7 MiB"}));

    // A text that does not parse adds no sample, the labels follow the graph; another
    // document changes nothing; other codes are not this page's.
    m_now += 10;
    for (const char* bad : {"<intstat><entry name=\"ppp0\" recv=\"9", "<arp><entry ip=\"1.2.3.4\"/></arp>"})
    {
        stats.m_xml = bad;
        page->OnResult(stats);
        EXPECT_EQ(ppp.Samples().size(), 3u) << bad;
    }
    CCommandResult other(CMD_CONN_LIST, 0);
    // The document is valid and names ppp0, so the unchanged count shows that the page turns the
    // result down by its code.
    other.m_xml = IntStat({{"ppp0", "1", "1"}});
    page->OnResult(other);
    EXPECT_EQ(ppp.Samples().size(), 3u);
    EXPECT_EQ(Items(page), (std::vector<std::string>{"eth0", "ppp0"}));

    // The reset: zero counters now, labels again.
    page->OnReset();
    EXPECT_EQ(ppp.Samples().size(), 4u);
    EXPECT_EQ(ppp.Samples().front().value, 0u);
    EXPECT_EQ(Labels(page), (std::vector<std::string>{"0 bits/s", "0 bytes", "0 bits/s", "0 bytes"}));
}

TEST_F(CStatTabTest, TheRoutersPingGivesTheRoundTripGraphAndTheStatusReport)
{
    CStatTab* page = Make();
    CLevelGraph* rtt = page->GetRttGraph();
    EXPECT_EQ(rtt->m_unit, wxS("ms"));
    EXPECT_EQ(rtt->GetSeriesColour(wxS("RTT")), wxColour(0, 0, 255));
    EXPECT_EQ(rtt->GetSeriesColour(wxS("Jitter")), wxColour(255, 0, 0));
    // one zero sample each at the start
    EXPECT_EQ(Count(rtt, wxS("RTT")), 1u);
    EXPECT_EQ(Newest(rtt, wxS("RTT")), 0);
    EXPECT_EQ(Newest(rtt, wxS("Jitter")), 0);

    CCommandResult ping(CMD_RUN_COMMAND, 0);
    ping.m_text = "\r\nPING router (192.168.1.1): 56 data bytes\r\n"
                  "3 packets transmitted, 3 packets received, 0% packet loss\r\n"
                  "round-trip min/avg/max = 10.5/20.7/41.2 ms\r\n";
    m_now += 60;
    page->OnResult(ping);
    EXPECT_EQ(Newest(rtt, wxS("RTT")), 20);
    EXPECT_EQ(Newest(rtt, wxS("Jitter")), 30);
    EXPECT_EQ(rtt->GetSeries().at(wxS("RTT")).Samples().front().time, m_now);
    EXPECT_EQ(page->GetLastRtt(), 20u);
    EXPECT_EQ(page->GetLastJitter(), 30u);

    EXPECT_EQ(page->GetStatusReport(), wxString()) << "the report option is off";
    // The option is read when the report is asked for: the page was made while it was off and
    // reports as soon as it is on.
    store.SetBool("applog_bndw_enbl", true);
    EXPECT_EQ(page->GetStatusReport(), wxS("Receiving: 0 bits/s, Total Received: 0 bytes, Sending: 0 bits/s, "
                                           "Total Sent: 0 bytes, RTT: 20 ms, Jitter: 30 ms"));

    // A lost packet: no sample, the last values cleared.
    ping.m_text = "PING router (192.168.1.1): 56 data bytes\n3 packets transmitted, 2 packets received\n"
                  "round-trip min/avg/max = 1.0/2.0/3.0 ms\n";
    m_now += 60;
    page->OnResult(ping);
    // The text has no loss percentage, so the loss has to come from the counts, 3 sent against 2
    // received. The graph keeps its two samples, the zero of the start and the 20.
    EXPECT_EQ(Count(rtt, wxS("RTT")), 2u);
    EXPECT_EQ(page->GetLastRtt(), 0u);
    EXPECT_EQ(page->GetLastJitter(), 0u);
    // A host that cannot be found: zero samples.
    ping.m_text = "ping: Unknown host router\n";
    m_now += 60;
    page->OnResult(ping);
    // An unknown host does add a sample, the third, so the curve drops to zero, where a lost
    // packet leaves it as it was.
    EXPECT_EQ(Count(rtt, wxS("RTT")), 3u);
    EXPECT_EQ(Newest(rtt, wxS("RTT")), 0);
    EXPECT_EQ(Newest(rtt, wxS("Jitter")), 0);

    // A good ping comes first so that the reset has something to clear: the lost packet had
    // already set the last values to 0.
    ping.m_text = "PING a\n1 packets transmitted, 1 packets received\nround-trip min/avg/max = 5/7/9 ms\n";
    page->OnResult(ping);
    EXPECT_EQ(page->GetLastRtt(), 7u);
    page->OnReset();
    EXPECT_EQ(page->GetLastRtt(), 0u);
    EXPECT_EQ(page->GetLastJitter(), 0u);
    EXPECT_EQ(Newest(rtt, wxS("RTT")), 0);
}

// The page hands its range to both graphs, so traffic and round trip cover the same span, with the
// default as well as after a change.
TEST_F(CStatTabTest, TheTimeRangeIsTheBothGraphsFromTheStart)
{
    CStatTab* page = Make();
    EXPECT_TRUE(page->HasTimeRange());
    EXPECT_EQ(page->GetTimeRange(), 300);
    EXPECT_EQ(page->GetTraficGraph()->GetTimeRange(), 300);
    EXPECT_EQ(page->GetRttGraph()->GetTimeRange(), 300);
    page->SetTimeRange(3600);
    EXPECT_EQ(page->GetTimeRange(), 3600);
    EXPECT_EQ(page->GetTraficGraph()->GetTimeRange(), 3600);
    EXPECT_EQ(page->GetRttGraph()->GetTimeRange(), 3600);
}

TEST_F(CStatTabTest, TheColoursComeFromTheSettingsAndAPickIsStoredThere)
{
    // Stored before the page is made, since the page is expected to have the colour as soon as it
    // exists.
    store.SetString("clr_recv", wxS("rgb(10, 20, 30)"));
    CStatTab* page = Make();
    EXPECT_EQ(page->GetTraficGraph()->GetRecvColour(), wxColour(10, 20, 30));
    EXPECT_EQ(page->GetRecvSelector()->GetColour(), wxColour(10, 20, 30));
    EXPECT_EQ(page->GetTraficGraph()->GetTransmColour(), wxColour(255, 128, 128)) << "the default";
    EXPECT_EQ(page->GetTransmSelector()->GetColour(), wxColour(255, 128, 128));

    // A click on the send swatch, answered with a colour that has a name.
    page->GetTransmSelector()->SetColourChooser([](wxWindow*, wxColour& c) {
        c = wxColour(255, 0, 0);
        return true;
    });
    // A simulated click goes to screen coordinates, so the frame must be shown and laid out before
    // the swatch's rectangle is read.
    ASSERT_TRUE(guitest::ShowAndSettle(m_frame));
    const wxRect swatch = page->GetTransmSelector()->GetScreenRect();
    wxUIActionSimulator sim;
    sim.MouseMove(swatch.x + swatch.width / 2, swatch.y + swatch.height / 2);
    sim.MouseClick();
    ASSERT_TRUE(guitest::WaitFor([&] { return page->GetTraficGraph()->GetTransmColour() == wxColour(255, 0, 0); }));
    // A colour with a name in the wx colour table is stored by that name, others in the rgb()
    // form, as (1, 2, 3) is below. Both forms must be readable again, which the new page at the
    // end checks.
    EXPECT_EQ(store.GetString("clr_transm"), wxS("RED"));

    page->GetRecvSelector()->SetColourChooser([](wxWindow*, wxColour& c) {
        c = wxColour(1, 2, 3);
        return true;
    });
    page->GetRecvSelector()->PickColour();
    ASSERT_TRUE(guitest::WaitFor([&] { return page->GetTraficGraph()->GetRecvColour() == wxColour(1, 2, 3); }));
    EXPECT_EQ(store.GetString("clr_recv"), wxS("rgb(1, 2, 3)"));

    // A new page (the next start) has them.
    CPropertyStorage again(&config, nullptr);
    // This second storage shares only config with the first, so the colours it yields must have
    // been written there and not just kept in the memory of store.
    again.Load();
    CStatTab* next = new CStatTab(m_frame, &again);
    EXPECT_EQ(next->GetTraficGraph()->GetRecvColour(), wxColour(1, 2, 3));
    EXPECT_EQ(next->GetTraficGraph()->GetTransmColour(), wxColour(255, 0, 0));
}

TEST_F(CStatTabTest, ThePageAsItLooks)
{
    CStatTab* page = Make();
    // Runs 61 results 2 s apart. eth0 receives a steady 9000 bytes a step, 36 kbit/s. The t * t
    // term makes ppp0 climb: 94000 bytes in the first step are 376 kbit/s, 566000 in the last
    // about 2.3 Mbit/s. The counters do not fall, so no step looks like a restart.
    for (int i = 0; i <= 60; ++i)
    {
        const uint64_t t = static_cast<uint64_t>(i);
        page->OnInterfaceStats(IntStat({{"eth0", std::to_string(t * 9000), std::to_string(t * 1000)},
                                        {"ppp0", std::to_string(t * t * 4000 + t * 90000), std::to_string(t * 30000)}}));
        // Pings come at steps 0, 20, 40 and 60. The average climbs from 80 to 140 ms while the
        // jitter stays at 80, as minimum and maximum shift by the same i.
        if (i % 20 == 0)
        {
            CCommandResult ping(CMD_RUN_COMMAND, 0);
            ping.m_text = "PING a\n3 packets transmitted, 3 packets received\nround-trip min/avg/max = " +
                          std::to_string(40 + i) + "/" + std::to_string(80 + i) + "/" + std::to_string(120 + i) +
                          " ms\n";
            page->OnResult(ping);
        }
        m_now += 2;
    }
    ASSERT_TRUE(guitest::ShowAndSettle(m_frame));
    guitest::ProcessEvents();
    // every label whole: the values fit their places
    for (int i = 0; i < 4; ++i)
    {
        wxStaticText* label = page->GetValueLabel(i);
        // A label narrower than its text would be cut off on the screen.
        EXPECT_GE(label->GetSize().x, label->GetTextExtent(label->GetLabel()).x) << label->GetLabel();
    }
    SaveForViewing(guitest::GrabScreen(page->GetScreenRect()), "stattab");
}
