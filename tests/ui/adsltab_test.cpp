// The ADSL page in the main window, fed through the logic with the statistics the real
// drivers make of the fixture routers, over several polls of the logic's clock: the
// graphs, the table's quality words, the error counters, the application log, the
// status-report line and the settings panel behind "Advanced".

#include "mainwndtestutil.h"

#include "core/xmldoc.h"
#include "pages/adsltab.h"
#include "ui/levelgraph.h"
#include "ui/linegraph.h"
#include "ui/mainwndids.h"
#include "ui/xmlguipanel.h"
#include "xmlguitestutil.h"

#include <wx/html/htmlwin.h>

#include <map>

namespace
{
// The document with these "stat" attributes set.
std::string WithStat(const std::string& xml, const std::map<std::string, std::string>& values)
{
    // The two Find calls choose the element and then the child that XML_CHILD refers to in
    // SetAttribute, so they must come first. EXPECT is used because ASSERT cannot appear in a
    // function that returns a value.
    CXMLDoc doc;
    EXPECT_TRUE(doc.Parse(xml) && doc.FindElement("adsl") && doc.FindChildElement("stat"));
    for (const auto& v : values)
        doc.SetAttribute(XML_CHILD, v.first, v.second);
    return doc.GetDocument();
}

// Provides a started, connected main window whose ADSL page is the real one, and a clock that a
// test moves by changing now. A test calls Describe once to get the page and then Poll for each
// round of statistics. Until Describe has run, page is null and the helpers that read it must not
// be called.
class CADSLTabTest : public CMainWndTest
{
protected:
    void SetUp() override
    {
        CMainWndTest::SetUp();
        // A skip in the base class only ends that function, so it has to be noticed here before
        // the window is used.
        if (IsSkipped())
            return;
        StoreConnection(wxS("192.168.1.1"), 23);
        Make();
        frame->SetPageFactory([this](CMainWnd::PageKind kind, wxWindow* parent) -> wxWindow* {
            return kind == CMainWnd::PAGE_ADSL ? nullptr : others(kind, parent);
        });
        // Reads now through the fixture at each call, so a changed now takes effect at once.
        // Because it holds a pointer to the fixture, TearDown has to take it out again.
        frame->GetLogic().SetClock([this] { return now; });
        frame->Start();
        ASSERT_EQ(created, 1);
        last->Result(CMD_ROUTER_MAC, 1);
        frame->GetLogic().ProcessResults();
        ASSERT_TRUE(frame->GetLogic().IsConnected());
    }
    void TearDown() override
    {
        // Swaps the clock that points into this fixture for an empty one before the base class
        // cleans up. The frame may be unset after a skipped set-up.
        if (frame)
            frame->GetLogic().SetClock(CGUILogic::Clock());
        CMainWndTest::TearDown();
    }

    // The modem's description arrives: the window makes the page.
    void Describe(const std::string& description)
    {
        last->Result(CMD_ADSL_UI, 0, description);
        frame->GetLogic().ProcessResults();
        // Gives null when there is no page or it has another type, which is why each test asserts
        // page before going on.
        page = dynamic_cast<CADSLTab*>(frame->GetPage(CMainWnd::PAGE_ADSL));
    }
    // One poll of the statistics task, at now.
    void Poll(const std::string& xml, const std::string& raw = "adslctl: ADSL driver and PHY status\r\n")
    {
        // The XML feeds the table and the graphs; the raw text is what the page returns from
        // GetText. Going through the logic means that the result reaches the page as the observer
        // of its polling task.
        CCommandResult r(CMD_ADSL_STATS, 0);
        r.m_xml = xml;
        r.m_text = raw;
        last->PushResult(r);
        frame->GetLogic().ProcessResults();
    }
    // A reference to the page's current text, so a test that compares before and after has to take
    // a copy first.
    const wxString& View() const { return page->GetStatisticsPage(); }
    bool Shows(const wxString& piece) const { return View().find(piece) != wxString::npos; }
    // The quality cell of a parameter's row.
    std::string Quality(const std::string& label) const
    {
        // A row holds label, value and quality in three cells. This text ends where the value
        // starts, so the next cell border ends the value and the quality comes after it.
        const wxString head = wxS("<td><b>") + wxString::FromUTF8(label) + wxS("</b></td><td><b>");
        const size_t at = View().find(head);
        // No quality word reads like this, so a missing row fails the comparison with a clear
        // message.
        if (at == wxString::npos)
            return "no row";
        const size_t cell = View().find(wxS("</b></td><td><b>"), at + head.size());
        const size_t end = View().find(wxS("</b></td></tr>"), cell);
        // 16 is the length of the border "</b></td><td><b>" that was found at cell.
        return View().substr(cell + 16, end - cell - 16).ToStdString();
    }
    // Compares whole entries, so a problem logged twice can be told from one logged once.
    size_t Count(const std::string& text) const
    {
        size_t n = 0;
        for (const std::string& t : LogTexts())
            n += t == text ? 1 : 0;
        return n;
    }
    // The newest sample is at the front. 99999 lies far outside the figures used here, so a
    // missing series cannot pass for a sample of 0.
    uint64_t Latest(CLevelGraph* graph, const char* series) const
    {
        const auto it = graph->GetSeries().find(wxString::FromUTF8(series));
        return it == graph->GetSeries().end() || it->second.Samples().empty() ? 99999
                                                                                 : it->second.Samples().front().value;
    }
    // A series that does not exist counts as 0 samples, the same as an empty one.
    size_t SampleCount(CLevelGraph* graph, const char* series) const
    {
        const auto it = graph->GetSeries().find(wxString::FromUTF8(series));
        return it == graph->GetSeries().end() ? 0 : it->second.Samples().size();
    }
    // Points into the graph's own data, which a later poll may change. Ask again after a poll, or
    // copy the values.
    const CLineSeries::Snapshot* Tones(const char* series) const
    {
        const auto& all = page->GetToneGraph()->GetSeries();
        const auto it = all.find(wxString::FromUTF8(series));
        return it == all.end() || it->second.Snapshots().empty() ? nullptr : &it->second.Snapshots().front();
    }

    // Declared before others, because members are initialised in this order and TestPages receives
    // its address.
    std::map<CMainWnd::PageKind, wxWindow*> made;
    CMainWnd::PageFactory others = TestPages(&made);
    // 2024-01-01 12:00 UTC
    int64_t now = 1704110400;
    CADSLTab* page = nullptr;
};

const char* const kAttnProblem =
    "ADSL line problem detected: Downstream Line Attenuation Poor. May experience connectivity issues";
const char* const kMarginProblem =
    "ADSL line problem detected: Downstream SNR Margin Bad. Will experience no synch or intermittent synch problems";
} // namespace

// One continuous story: the increases, the sample counts and the hour between log entries all
// depend on the polls before, so steps cannot be moved or dropped on their own.
TEST_F(CADSLTabTest, PollsOfTheAdslctlModemFeedGraphsTableCountersAndLog)
{
    xmlguitest::RealModem modem;
    std::string why;
    // A fixture that cannot be turned into a modem skips the test, with the reason, instead of
    // failing it.
    if (!xmlguitest::FromFixture("adsl-prog", modem, why))
        GTEST_SKIP() << why;
    Describe(modem.description);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->GetName(), "panel");
    EXPECT_EQ(page->GetStatisticsView()->GetId(), 16100);
    EXPECT_EQ(page->GetHelpTopic(), 7);
    EXPECT_EQ(page->GetTimeRange(), 300);
    EXPECT_EQ(page->GetSNRGraph()->GetTimeRange(), 300);
    // Nothing has been polled yet, so there is nothing to save and the heading says so. Both
    // change with the first poll.
    EXPECT_FALSE(page->CanSave());
    EXPECT_TRUE(Shows(wxS("<b>ADSL line statistics not available</b>")));
    CPollingTask task;
    ASSERT_TRUE(frame->GetLogic().FindTaskByCode(CMD_ADSL_STATS, task));
    // The cast matters because the IGUIBind part of the page can have another address than the
    // page itself.
    EXPECT_EQ(task.m_observer, static_cast<IGUIBind*>(page));
    EXPECT_TRUE(task.m_enabled);

    // Poll 1: the fixture as the driver read it.
    Poll(modem.statistics);
    EXPECT_TRUE(Shows(wxS("<b>ADSL line statistics</b>"))) << View();
    EXPECT_EQ(Quality("Mode"), "-");
    EXPECT_EQ(Quality("Downstream SNR Margin"), "Good") << "12 dB";
    EXPECT_EQ(Quality("Downstream Line Attenuation"), "Very good") << "31 dB";
    EXPECT_TRUE(Shows(wxS("<tr><td>CRC: <font color='red'>14 (+0)</font></td>"))) << View();
    EXPECT_TRUE(Shows(wxS("<td>HEC: <font color='red'>41 (+0)</font></td>")));
    EXPECT_EQ(Latest(page->GetSNRGraph(), "Dn. SNR"), 12u);
    EXPECT_EQ(Latest(page->GetSNRGraph(), "Up. Attn"), 17u);
    EXPECT_EQ(Latest(page->GetErrorsGraph(), "CRC"), 14u);
    EXPECT_EQ(Latest(page->GetErrorsGraph(), "Up. OCD"), 7u) << "the one OCD counter";
    EXPECT_EQ(SampleCount(page->GetErrorsGraph(), "Dn. LCD"), 0u) << "a counter of 0 makes no series";
    const CLineSeries::Snapshot* up = Tones("Up. Bits Per Tone");
    const CLineSeries::Snapshot* down = Tones("Dn. Bits Per Tone");
    const CLineSeries::Snapshot* snr = Tones("SNR Per Tone");
    ASSERT_TRUE(up && down && snr);
    ASSERT_EQ(up->values.size(), 512u);
    // A copy, since up points into data that the next poll changes. It is compared after poll 2 to
    // show that the extra tone left no trace.
    const std::vector<int> upBits = up->values;
    EXPECT_GT(std::count_if(upBits.begin(), upBits.end(), [](int v) { return v > 0; }), 10);
    EXPECT_GT(std::count_if(down->values.begin(), down->values.end(), [](int v) { return v > 0; }), 100);
    // One value per tone from 0 up to the highest, 255, which makes 256.
    EXPECT_EQ(snr->values.size(), 256u) << "tones 1 to 255 in place";
    EXPECT_TRUE(page->CanSave());
    EXPECT_EQ(page->GetText(), wxS("adslctl: ADSL driver and PHY status\r\n"));
    EXPECT_FALSE(Logged("ADSL line problem")) << testing::PrintToString(LogTexts());

    // Poll 2: margins 5 and 6, attenuations 55 and 0, the modem restarted (counters
    // dropped), the downstream HEC counter reads 0, and a tone beyond the graph.
    now += 10;
    std::string second = WithStat(modem.statistics, {{"dsnr", "5"}, {"usnr", "6"}, {"dattn", "55"}, {"uattn", "0"},
                                                      {"crc_err", "4"}, {"d_hec_err", "0"}});
    // The extra tone goes in just before the closing tag, so the document stays well formed and
    // the tone is the last child of u_bits.
    const size_t bitsEnd = second.find("</u_bits>");
    ASSERT_NE(bitsEnd, std::string::npos);
    second.insert(bitsEnd, "<tone id=\"600\" val=\"15\"/>");
    Poll(second);
    // The moment of the first log entry, from which the hour below is measured.
    const int64_t logged = now;
    EXPECT_EQ(Quality("Downstream SNR Margin"), "Bad. Will experience no synch or intermittent synch problems");
    EXPECT_EQ(Quality("Upstream SNR Margin"), "Fair");
    EXPECT_EQ(Quality("Downstream Line Attenuation"), "Poor. May experience connectivity issues");
    EXPECT_EQ(Quality("Upstream Line Attenuation"), "Bad. Will experience connectivity issues");
    EXPECT_TRUE(Shows(wxS("<tr><td>CRC: <font color='red'>4 (+0)</font></td>"))) << View();
    EXPECT_FALSE(Shows(wxS("HEC: <font color='red'>41"))) << "read as 0: not listed";
    EXPECT_EQ(Count(kAttnProblem), 1u) << testing::PrintToString(LogTexts());
    EXPECT_EQ(Count(kMarginProblem), 1u);
    EXPECT_FALSE(Logged("ADSL line problem detected: Upstream Line Attenuation")) << "0 dB is no problem";
    EXPECT_FALSE(Logged("ADSL line problem detected: Upstream SNR Margin"));
    EXPECT_EQ(Tones("Up. Bits Per Tone")->values, upBits) << "tone 600 ignored";
    EXPECT_EQ(Latest(page->GetSNRGraph(), "Dn. SNR"), 5u);
    EXPECT_EQ(SampleCount(page->GetSNRGraph(), "Dn. SNR"), 2u);

    // Poll 3: the real increases; the HEC counter against its last non-zero reading.
    now += 10;
    // CRC counts from poll 2, 9 - 4 = 5. HEC skipped a reading of 0 there, so it counts from poll
    // 1: 45 - 41 = 4.
    Poll(WithStat(modem.statistics, {{"dsnr", "5"}, {"dattn", "55"}, {"crc_err", "9"}, {"d_hec_err", "45"}}));
    EXPECT_TRUE(Shows(wxS("<tr><td>CRC: <font color='red'>9 (+5)</font></td>"))) << View();
    EXPECT_TRUE(Shows(wxS("<td>HEC: <font color='red'>45 (+4)</font></td>"))) << View();
    EXPECT_EQ(Count(kAttnProblem), 1u) << "not again within the hour";

    // Polls every two minutes: an hour after the first entry (by the logic's clock) the
    // problem is logged again.
    while (now + 120 <= logged + 3600)
    {
        // Runs from 130 s to 3490 s after the entry, for one more step would pass 3600. The
        // problem is present in each of these polls, so the hour must count from the entry logged
        // and not from the last time the problem was seen.
        now += 120;
        Poll(WithStat(modem.statistics, {{"dattn", "55"}}));
        ASSERT_EQ(Count(kAttnProblem), 1u) << now - logged << " s after the first";
    }
    // The border itself: at exactly 3600 s the entry is still held back, and one second later it
    // is written again.
    now = logged + 3600;
    Poll(WithStat(modem.statistics, {{"dattn", "55"}}));
    EXPECT_EQ(Count(kAttnProblem), 1u) << "3600 s after the first";
    now += 1;
    Poll(WithStat(modem.statistics, {{"dattn", "55"}}));
    EXPECT_EQ(Count(kAttnProblem), 2u) << testing::PrintToString(LogTexts());
    // WithStat starts from the fixture each time, so these polls have the margin back at 12 dB and
    // give no second entry.
    EXPECT_EQ(Count(kMarginProblem), 1u);

    // The status line: empty while its option is off, whatever the line's state.
    CPropertyStorage& settings = frame->GetSettings();
    settings.SetBool("applog_adsl_enbl", false);
    EXPECT_EQ(page->GetStatusReport(), wxString());
    settings.SetBool("applog_adsl_enbl", true);
    EXPECT_TRUE(page->GetStatusReport().StartsWith(
        wxS("Status: No Defect, Mode: G.DMT, Type: Interleave, Downstream Line Attenuation:  55 db, ")))
        << page->GetStatusReport();
    now += 10;
    // Only isup changes; the other attributes still carry good figures, so the zero samples come
    // from the line's state alone.
    Poll(WithStat(modem.statistics, {{"isup", "false"}}));
    EXPECT_EQ(page->GetStatusReport(), wxS("ADSL line disconnected. "));
    EXPECT_TRUE(Shows(wxS("<b>ADSL line disconnected</b>")));
    EXPECT_EQ(Latest(page->GetSNRGraph(), "Dn. SNR"), 0u) << "a line that is down adds zero samples";
    settings.SetBool("applog_adsl_enbl", false);
    EXPECT_EQ(page->GetStatusReport(), wxString());

    // A broken document leaves the graphs as they were.
    const size_t samples = SampleCount(page->GetSNRGraph(), "Dn. SNR");
    // Cut off inside the stat tag, so it cannot be parsed. Unlike a line that is down, it must not
    // add even a zero sample.
    Poll("<adsl><stat isup=\"true\" dsnr=\"9\"");
    EXPECT_EQ(SampleCount(page->GetSNRGraph(), "Dn. SNR"), samples);
    EXPECT_TRUE(Shows(wxS("<b>ADSL line disconnected</b>")));
}

// The page is made from the description of one modem. The second fixture gives only its
// statistics, fed to that same page at the end.
TEST_F(CADSLTabTest, AnAR7ModemAndALineGoneDown)
{
    xmlguitest::RealModem ar7, down;
    std::string why;
    if (!xmlguitest::FromFixture("adsl-ar7", ar7, why) || !xmlguitest::FromFixture("adsl-prog-down", down, why))
        GTEST_SKIP() << why;
    Describe(ar7.description);
    ASSERT_TRUE(page);
    Poll(ar7.statistics);
    // The mode has no quality word, so this cell holds a dash while the value cell next to it
    // shows G.DMT.
    EXPECT_EQ(Quality("Mode"), "-");
    EXPECT_TRUE(Shows(wxS("<td><b>Mode</b></td><td><b>G.DMT</b></td>"))) << View();
    EXPECT_EQ(Quality("Downstream SNR Margin"), "Fair") << "9.0 dB";
    const CLineSeries::Snapshot* up = Tones("Up. Bits Per Tone");
    const CLineSeries::Snapshot* snr = Tones("SNR Per Tone");
    ASSERT_TRUE(up && snr);
    EXPECT_EQ(snr->values.size(), 256u);
    // Checks single tones by index, which works because the list has a value for each tone,
    // including those without a reading.
    EXPECT_EQ(snr->values[40], 80);
    EXPECT_EQ(snr->values[255], 0) << "a negative SNR";
    EXPECT_EQ(Latest(page->GetErrorsGraph(), "Dn. FEC"), 1455u);

    // The link is lost: zero samples, the view keeps its last values.
    const wxString shown = View();
    // No statistics arrive on this path, so the graphs drop to 0 without the table being built
    // again.
    frame->GetLogic().DestroyLinkToRouter(0);
    EXPECT_EQ(Latest(page->GetSNRGraph(), "Dn. SNR"), 0u);
    EXPECT_EQ(View(), shown);

    // A generic modem whose line is idle: no tones, the heading says so.
    page->OnResult([&] {
        // Handed straight to the page, because Poll depends on the link that was given up above.
        CCommandResult r(CMD_ADSL_STATS, 0);
        r.m_xml = down.statistics;
        return r;
    }());
    EXPECT_TRUE(Shows(wxS("<b>ADSL line disconnected</b>"))) << View();
    EXPECT_EQ(Quality("Status"), "-");
}

TEST_F(CADSLTabTest, AdvancedShowsTheModemsSettingsPanel)
{
    xmlguitest::RealModem modem;
    std::string why;
    if (!xmlguitest::FromFixture("adsl-prog", modem, why))
        GTEST_SKIP() << why;
    Describe(modem.description);
    ASSERT_TRUE(page);
    // The command goes to the main window and not to the page, so the ADSL page is made the
    // selected one first.
    frame->GetNotebook()->SetSelection(static_cast<size_t>(frame->GetNotebook()->GetPageIndex(page)));
    Poll(modem.statistics);
    EXPECT_FALSE(page->IsAdvancedShown());
    EXPECT_TRUE(Enabled(ID_ADVANCED));
    Command(ID_ADVANCED, true);
    EXPECT_TRUE(page->IsAdvancedShown());
    EXPECT_TRUE(page->GetSettingsPanel()->IsShown());
    // The settings come from the modem's description, passed in by Describe, and not from the
    // statistics.
    EXPECT_EQ(page->GetSettingsPanel()->GetModel().GetItems().size(), 18u);
    EXPECT_TRUE(Ui(ID_ADVANCED).checked);
    // the settings scroll below graphs that keep their room
    guitest::ShowAndSettle(frame.get());
    // The size checks below say something only once the window has been laid out with real room,
    // so the test stops here otherwise.
    ASSERT_GT(page->GetSize().y, 400);
    EXPECT_GE(page->GetSNRGraph()->GetSize().y, 120);
    EXPECT_GE(page->GetErrorsGraph()->GetSize().y, 120);
    EXPECT_GE(page->GetToneGraph()->GetSize().y, 120);
    // The panel may take at most half of the page. The next check, contents taller than the
    // visible area, proves that it really has to scroll at this size.
    EXPECT_LE(page->GetSettingsPanel()->GetSize().y, page->GetSize().y / 2);
    EXPECT_GT(page->GetSettingsPanel()->GetVirtualSize().y, page->GetSettingsPanel()->GetClientSize().y);
    // The second argument is the menu item's new check state, so false closes the panel again.
    Command(ID_ADVANCED, false);
    EXPECT_FALSE(page->IsAdvancedShown());
}
