// The traffic graph and its colour selectors: the traffic texts, the counters' rates and
// merging, the area outline, what it paints, and the colour-changed event.

#include "ui/traficgraph.h"

#include "ui/levelgraph.h"
#include "ui/traficcolorselector.h"
#include "ui/traficformat.h"
#include "ui/traficseries.h"
#include "graphtestutil.h"

#include <gtest/gtest.h>

#include <wx/intl.h>
#include <wx/log.h>
#include <wx/uiaction.h>

#include <string>
#include <vector>

// Checks the traffic display from its plain functions up to painted windows. The formatting,
// series and outline tests work on fixed numbers and a `now` they pass in, so no clock or display
// has a say in them. The fixture tests put real windows into a frame, feed them samples or clicks,
// and read back texts, geometry and pixels; drawn texts, axis and grids are read after a render.
// Samples are running byte counters, so a rate comes from a pair of them, while rate texts and
// axes are in bits, hence the factor of eight in many expected values.
TEST(TraficFormatTest, AmountsInTheUnitOfTheReference)
{
    CFixedLocale locale;
    const struct
    {
        // The reference picks the unit and the amount is then expressed in it: 512 against 512
        // stays "512 bytes", against 2048 it becomes "0.5 KiB". With a reference of 0 the amount
        // decides for itself, changing over between 1023 and 1024.
        uint64_t amount, reference;
        // Bits multiply the amount by eight and step by 1000, bytes step by 1024: 300 bytes are
        // 2400 bits, "2.4 kbit", and 124 bytes are 992 bits, still below the first step.
        bool bits;
        const char* text;
    } cases[] = {
        {512, 512, false, "512 bytes"},
        {512, 2048, false, "0.5 KiB"},
        {1536, 1536, false, "1.5 KiB"},
        {1, 1, false, "1 byte"},
        {0, 0, false, "0 bytes"},
        {1023, 0, false, "1023 bytes"},
        {1024, 0, false, "1.0 KiB"},
        {3u * 1048576u, 3u * 1048576u, false, "3.0 MiB"},
        {5368709120ull, 5368709120ull, false, "5.0 GiB"},
        {300, 300, true, "2.4 kbit"},
        {125000, 125000, true, "1.0 Mbit"},
        {124, 124, true, "992 bits"},
        {0, 0, true, "0 bits"},
        {250000000, 250000000, true, "2.0 Gbit"},
        // eight times the amount does not wrap
        {UINT64_MAX, UINT64_MAX, true, "18446744073.7 Gbit"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatTraffic(c.amount, c.reference, c.bits).utf8_string(), c.text)
            << c.amount << " " << c.reference << " " << c.bits;
}

TEST(TraficFormatTest, RateAndTimeLabels)
{
    CFixedLocale locale;
    EXPECT_EQ(FormatRateLabel(0, 0), wxS("0.0 bits/s"));
    // Axis labels step by 1024 even though they count bits, and 1024 itself still belongs to the
    // plain unit; 5120 gives 5120 / 1024 = 5.0 Kibit/s.
    EXPECT_EQ(FormatRateLabel(1024, 1024), wxS("1024.0 bits/s"));
    EXPECT_EQ(FormatRateLabel(5120, 5000), wxS("5.0 Kibit/s"));
    EXPECT_EQ(FormatRateLabel(2097152, 2000000), wxS("2.0 Mibit/s"));
    EXPECT_EQ(FormatRateLabel(3221225472ull, 3000000000ull), wxS("3.0 Gibit/s"));
    std::vector<std::string> labels;
    // Ten steps give eleven labels, 120 / 10 = 12 seconds apart, and just the last one names the
    // unit.
    for (const wxString& t : TraficTimeLabels(120, 10))
        labels.push_back(t.utf8_string());
    EXPECT_EQ(labels, (std::vector<std::string>{"now", "12", "24", "36", "48", "60", "72", "84", "96", "108",
                                                "120 seconds"}));
    EXPECT_EQ(TraficTimeLabels(600, 5).back(), wxS("10 minutes"));
    // The same 120 seconds end in "120 seconds" above but in "2 minutes" here: the unit goes with
    // the step between labels (12 s against 120 s), not with the range alone.
    EXPECT_EQ(TraficTimeLabels(120, 1).back(), wxS("2 minutes"));
    EXPECT_EQ(TraficTimeLabels(86400, 5).back(), wxS("24 hours"));
}

TEST(TraficSeriesTest, MoreThan7200SamplesMergeTheOlderThanAnHourOnce)
{
    // A large `now` keeps the sample times, which reach back 7201 seconds, well above zero.
    const int64_t now = 10000000;
    CTraficSeries series;
    for (int i = 0; i < 7200; ++i)
        series.Add(static_cast<uint64_t>(i) * 1000, now - 7201 + i, now);
    EXPECT_EQ(series.Samples().size(), 7200u);
    // The 7201st sample crosses the limit and sets off the merge. Sample i has age 7201 - i, so
    // this one has age 1 and the first one age 7201.
    series.Add(7200000, now - 1, now);
    // ages 7201 ... 3601 (3601 samples) merge into 1800 pairs and one single
    const GraphSamples& s = series.Samples();
    // Samples are stored newest first: indices 0 to 3599 hold ages 1 to 3600 untouched, and the
    // merged ones follow from index 3600.
    ASSERT_EQ(s.size(), 3600u + 1801u);
    size_t merged = 0;
    for (const CGraphSample& sample : s)
        merged += sample.merged;
    EXPECT_EQ(merged, 1800u);
    EXPECT_FALSE(s[3599].merged);
    EXPECT_TRUE(s[3600].merged);
    // Ages 3601 and 3602 are samples 3600 and 3599; a merged sample carries the mean of its two
    // counters, 3599500.
    EXPECT_EQ(s[3600].value, (3600000u + 3599000u) / 2);
    // no second pass until the series outgrows 7200 again
    series.Add(7201000, now, now);
    EXPECT_EQ(series.Samples().size(), 5402u);
}

TEST(TraficSeriesTest, WindowMaximumAndCurrentRate)
{
    const int64_t now = 10000;
    CTraficSeries series;
    // An empty series, and below a series with a single sample, has no pair to take a rate from
    // and answers 0.
    EXPECT_EQ(series.CurrentRate(), 0u);
    series.Add(0, now - 300, now);
    EXPECT_EQ(series.WindowMaximum(120, now), 0u);
    series.Add(600000, now - 200, now); // 6000 a second, outside a 120 s window
    // 10000 bytes in 100 seconds, 100 a second. This pair reaches into the 120 s window but is too
    // slow to affect its maximum.
    series.Add(610000, now - 100, now);
    series.Add(620000, now - 90, now);  // 1000 a second
    series.Add(100, now - 80, now);     // counter reset: 0
    series.Add(5100, now - 70, now);    // 500 a second
    // The current rate is that of the newest pair alone, (5100 - 100) / 10, in bytes a second.
    EXPECT_EQ(series.CurrentRate(), 500u);
    EXPECT_EQ(series.WindowMaximum(120, now), 1000u);
    EXPECT_EQ(series.WindowMaximum(300, now), 6000u);
}

TEST(TraficAreaTest, ADroppingCounterGivesNoPointAndASteppedBackClockNoHugeRate)
{
    // With a 100 s range, 400 pixels of width make 4 pixels a second, and the plot's right edge is
    // x = 480, its bottom y = 180.
    const wxRect plot(80, 20, 400, 160);
    const int64_t now = 1000;
    // newest first: 300 after 200 after 50 (a point pair), then the counter was 1000 before
    // it dropped to 50: the pairs over the drop give nothing
    GraphSamples samples = {{now, 300, false}, {now - 1, 200, false}, {now - 2, 50, false},
                            {now - 3, 1000, false}, {now - 4, 900, false}};
    const uint64_t axis = 1600; // 200 bytes a second
    std::vector<wxPoint> points = CTraficGraph::AreaOutline(samples, plot, 100, axis, now);
    // corner, right edge at the first rate, the two rate points, the closing corner
    ASSERT_EQ(points.size(), 5u);
    const int bottom = plot.y + plot.height, right = plot.x + plot.width;
    EXPECT_EQ(points[0], wxPoint(right, bottom + 2));
    // A rate is drawn at the time of its newer sample: (300 - 200) * 8 = 800 bits at `now`, half
    // of the axis, so y = 100. The next one, (200 - 50) * 8 = 1200 bits, sits one second or 4
    // pixels to the left at y = 60.
    EXPECT_EQ(points[1], wxPoint(right, plot.y + 160 * (1600 - 800) / 1600));
    EXPECT_EQ(points[2], points[1]);
    EXPECT_EQ(points[3], wxPoint(right - 4, plot.y + 160 * (1600 - 1200) / 1600));
    EXPECT_EQ(points[4], wxPoint(right - 4, bottom + 2));

    // a clock that stepped back: the newer sample carries an earlier time
    GraphSamples back = {{now, 2000, false}, {now + 10, 1000, false}, {now - 10, 0, false}};
    points = CTraficGraph::AreaOutline(back, plot, 100, 16000, now);
    ASSERT_EQ(points.size(), 5u);
    for (const wxPoint& p : points)
    {
        EXPECT_GE(p.x, plot.x);
        EXPECT_LE(p.x, right);
        EXPECT_GE(p.y, plot.y);
        EXPECT_LE(p.y, bottom + 2);
    }
    // 1000 bytes over no time: the difference itself, 8000 bits of 16000
    EXPECT_EQ(points[1].y, plot.y + 80);
    // The sample at now + 10 would land 40 pixels beyond the right edge, so its x has to be held
    // at the edge.
    EXPECT_EQ(points[3].x, right); // never right of the plot

    // fewer than three samples: nothing
    EXPECT_TRUE(CTraficGraph::AreaOutline({{now, 1, false}, {now - 1, 0, false}}, plot, 100, 1024, now).empty());
}

class CTraficGraphTest : public CGraphTest
{
protected:
    // The frame is the graph's parent and destroys it, so the tests never delete it. The clock
    // reads the fixture's `m_now` on each call, which fixes the age of every sample whatever the
    // real time is.
    CTraficGraph* MakeGraph()
    {
        CTraficGraph* graph = new CTraficGraph(m_frame);
        graph->SetClock([this] { return m_now; });
        return graph;
    }
};

TEST_F(CTraficGraphTest, WithoutSamplesTheAxesCountBitsUpTo1024AndSecondsFromNow)
{
    CTraficGraph* graph = MakeGraph();
    EXPECT_EQ(graph->GetLeftMargin(), 80);
    // The interface shown before any is set; samples added under this name appear without a call
    // to `SetShownInterface`.
    EXPECT_EQ(graph->GetShownInterface(), wxS("ppp"));
    const wxImage image = Render(*graph, wxSize(500, 240));
    SaveForViewing(image, "traficgraph-empty");
    ExpectTextsInside(graph->GetDrawnTexts(), image.GetSize());
    EXPECT_EQ(graph->GetAxisMaximum(), 1024u);
    ASSERT_EQ(graph->GetValueGrid().divisions, 8);
    ASSERT_EQ(graph->GetTimeGrid().divisions, 10);
    const GraphTexts& texts = graph->GetDrawnTexts();
    const wxRect plot = graph->GetPlotRect();
    for (int i = 0; i <= 8; ++i)
    {
        // Eight divisions of 1024 put a label at every 128 bits, from 0.0 to 1024.0.
        const CGraphText* label = FindText(texts, wxString::Format(wxS("%.1f bits/s"), 128.0 * i));
        ASSERT_NE(label, nullptr) << i;
        // `GetRight` is the last column inside the rectangle, hence the + 1. The labels are
        // right-aligned and end 4 pixels before the margin of 80.
        EXPECT_EQ(label->rect.GetRight() + 1, 76);
    }
    const CGraphText* now = FindText(texts, wxS("now"));
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now->rect.y, plot.y + plot.height + 4);
    EXPECT_NE(FindText(texts, wxS("120 seconds")), nullptr);
    EXPECT_EQ(Pixel(image, plot.x + 5, plot.y + 5), *wxWHITE);
    EXPECT_EQ(graph->GetTotalRecvText(), wxS("0 bytes"));
    EXPECT_EQ(graph->GetRecvRateText(), wxS("0 bits/s"));
}

TEST_F(CTraficGraphTest, RatesAsFilledAreasTheLargerOneFirst)
{
    CTraficGraph* graph = MakeGraph();
    graph->SetShownInterface(wxS("ppp0"));
    for (int i = 0; i <= 60; ++i)
    {
        graph->AddRecvSample(wxS("ppp0"), static_cast<uint64_t>(i) * 125000, m_now - 60 + i);
        graph->AddTransmSample(wxS("ppp0"), static_cast<uint64_t>(i) * 40000, m_now - 60 + i);
        // A second interface at 72 Mbit/s. If its samples leaked into the shown one, the texts and
        // the axis maximum below would be far larger.
        graph->AddRecvSample(wxS("eth0"), static_cast<uint64_t>(i) * 9000000, m_now - 60 + i);
    }
    // 125000 bytes a second are 1,000,000 bits. The total further down is 60 * 125000 = 7,500,000
    // bytes, or 7.15 MiB, rounded to 7.2.
    EXPECT_EQ(graph->GetRecvRateText(), wxS("1.0 Mbit/s"));
    EXPECT_EQ(graph->GetTransmRateText(), wxS("320.0 kbit/s"));
    EXPECT_EQ(graph->GetTotalRecvText(), wxS("7.2 MiB"));
    graph->SetRecvColour(wxColour(0, 0, 255));
    graph->SetTransmColour(wxColour(255, 128, 0));
    const wxImage image = Render(*graph, wxSize(600, 300));
    SaveForViewing(image, "traficgraph-rates");
    ExpectTextsInside(graph->GetDrawnTexts(), image.GetSize());
    // 1,000,000 bits a second: ten units of 102400 and one more
    EXPECT_EQ(graph->GetAxisMaximum(), 1024000u);
    const wxRect plot = graph->GetPlotRect();
    const int bottom = plot.y + plot.height;
    // the send area (320 kbit/s) over the receive one (1 Mbit/s), both from the right edge
    // back over half the 120 s window
    const int x = plot.x + plot.width * 3 / 4;
    // This column is 30 seconds back. The send area fills 320000 / 1024000 = 31 % of the height
    // and the receive area 98 %, so near the bottom the send colour shows only if it is painted
    // last, and at 60 % the receive colour is left alone.
    EXPECT_EQ(Pixel(image, x, bottom - 5), wxColour(255, 128, 0));
    EXPECT_EQ(Pixel(image, x, bottom - plot.height * 6 / 10), wxColour(0, 0, 255));
    EXPECT_EQ(Pixel(image, x, plot.y + 3), *wxWHITE);
    // A quarter of the width is 90 seconds back, before the first sample, so nothing is filled
    // there.
    EXPECT_EQ(Pixel(image, plot.x + plot.width / 4, bottom - 5), *wxWHITE);
    EXPECT_NE(FindText(graph->GetDrawnTexts(), wxS("1000.0 Kibit/s")), nullptr);

    // a reset link: zero counters give a zero rate, never a negative one
    graph->AddZeroSamples();
    EXPECT_EQ(graph->GetRecvRateText(), wxS("0 bits/s"));
    EXPECT_EQ(graph->GetTotalTransmText(), wxS("0 bytes"));
}

TEST_F(CTraficGraphTest, SelectorPostsOneEventOnOkAndNoneOnCancel)
{
    wxPanel* parent = new wxPanel(m_frame);
    CTraficColorSelector* recv = new CTraficColorSelector(parent, true, 16003);
    CTraficColorSelector* transm = new CTraficColorSelector(parent, false, 16004);
    EXPECT_EQ(recv->GetColour(), *wxBLUE);
    EXPECT_EQ(transm->GetColour(), *wxRED);
    std::vector<int> ids;
    // Bound on the parent, not on the selectors: a command event travels up the window tree, and
    // the id tells which selector it came from.
    parent->Bind(wxEVT_TRAFFIC_COLOUR_CHANGED, [&](wxCommandEvent& e) { ids.push_back(e.GetId()); });

    wxColour offered;
    recv->SetColourChooser([&](wxWindow*, wxColour& colour) {
        offered = colour;
        // The chooser changes the colour and still reports a cancel, which shows that the selector
        // takes the new value over only on true.
        colour = wxColour(10, 20, 30);
        return false;
    });
    recv->PickColour();
    // Delivers anything queued, so that an empty list means no event was posted and not merely
    // that it is still waiting.
    guitest::ProcessEvents();
    EXPECT_TRUE(ids.empty());
    EXPECT_EQ(offered, *wxBLUE);
    EXPECT_EQ(recv->GetColour(), *wxBLUE);

    recv->SetColourChooser([&](wxWindow*, wxColour& colour) {
        colour = wxColour(10, 20, 30);
        return true;
    });
    recv->PickColour();
    EXPECT_TRUE(ids.empty()) << "posted, not sent at once";
    guitest::ProcessEvents();
    EXPECT_EQ(ids, std::vector<int>{16003});
    EXPECT_EQ(recv->GetColour(), wxColour(10, 20, 30));
}

TEST_F(CTraficGraphTest, ClickOnTheSelectorAsksForAColour)
{
    CTraficColorSelector* transm = new CTraficColorSelector(m_frame, false, 16004);
    int asked = 0;
    // Stands in for the colour dialog, which would otherwise wait for a person, and counts how
    // often one click asks.
    transm->SetColourChooser([&](wxWindow*, wxColour& colour) {
        ++asked;
        colour = *wxGREEN;
        return true;
    });
    std::vector<int> ids;
    m_frame->Bind(wxEVT_TRAFFIC_COLOUR_CHANGED, [&](wxCommandEvent& e) { ids.push_back(e.GetId()); });
    transm->SetSize(0, 0, 40, 40);
    ASSERT_TRUE(guitest::ShowAndSettle(m_frame));
    // The simulator works in screen coordinates, so the position is taken only after the frame is
    // shown and has settled.
    const wxRect area = transm->GetScreenRect();
    wxUIActionSimulator sim;
    sim.MouseMove(area.x + area.width / 2, area.y + area.height / 2);
    sim.MouseClick();
    // The click comes back through the window system, at no fixed moment, so the test waits for
    // the event instead of draining the queue once.
    ASSERT_TRUE(guitest::WaitFor([&] { return !ids.empty(); }));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(ids, std::vector<int>{16004});
    EXPECT_EQ(transm->GetColour(), *wxGREEN);
}

TEST_F(CTraficGraphTest, SelectorArrows)
{
    CTraficColorSelector* recv = new CTraficColorSelector(m_frame, true, 16003);
    CTraficColorSelector* transm = new CTraficColorSelector(m_frame, false, 16004);
    const wxImage down = Render(*recv, wxSize(36, 36));
    const wxImage up = Render(*transm, wxSize(36, 36));
    SaveForViewing(down, "selector-recv", 4);
    SaveForViewing(up, "selector-send", 4);
    const wxColour background = recv->GetBackgroundColour();
    // receive: the shaft at the top, the tip at the bottom; send the other way round
    EXPECT_EQ(Pixel(down, 18, 8), *wxBLUE);
    EXPECT_EQ(Pixel(down, 18, 30), *wxBLUE);
    EXPECT_EQ(Pixel(down, 4, 8), background);
    // Left of the shaft but inside the wider head. With the background pixel beside the shaft
    // above, it tells a downward arrow from an upward one.
    EXPECT_EQ(Pixel(down, 8, 20), *wxBLUE);
    EXPECT_EQ(Pixel(up, 18, 28), *wxRED);
    EXPECT_EQ(Pixel(up, 4, 28), background);
    EXPECT_EQ(Pixel(up, 8, 16), *wxRED);
    // For a size of 32 the shaft runs from 8 to 24, the middle half of the width; the head starts
    // at half the height, spans the full width and ends in the tip at (16, 32).
    EXPECT_EQ(CTraficColorSelector::ArrowPoints(true, wxSize(32, 32)),
              (std::vector<wxPoint>{{8, 0}, {24, 0}, {24, 16}, {32, 16}, {16, 32}, {0, 16}, {8, 16}}));
}

TEST_F(CTraficGraphTest, RussianTextsFitTheGraphs)
{
    wxLogNull quiet;
    // Must live until the end of the test: the texts are translated while the locale object
    // exists, and its destructor puts the previous one back.
    const std::unique_ptr<wxLocale> russian = guitest::RussianLocale();
    ASSERT_TRUE(russian);

    CTraficGraph* trafic = MakeGraph();
    for (int i = 0; i <= 60; ++i)
        trafic->AddRecvSample(wxS("ppp"), static_cast<uint64_t>(i) * 125000, m_now - 60 + i);
    trafic->SetTimeRange(300);
    const wxImage traficImage = Render(*trafic, wxSize(500, 240));
    SaveForViewing(traficImage, "traficgraph-ru");
    ExpectTextsInside(trafic->GetDrawnTexts(), traficImage.GetSize());
    // a wider label widens the margin the stacked graph copies
    EXPECT_EQ(trafic->GetLeftMargin(), trafic->GetPlotRect().x);
    EXPECT_GE(trafic->GetLeftMargin(), 80);
    EXPECT_NE(FindText(trafic->GetDrawnTexts(), wxString::FromUTF8("сейчас")), nullptr);
    EXPECT_TRUE(trafic->GetRecvRateText().EndsWith(wxString::FromUTF8("Мбит/с"))) << trafic->GetRecvRateText();

    CLevelGraph* level = new CLevelGraph(m_frame, CLevelGraph::STYLE_CURVE, CLevelGraph::LEGEND_BELOW);
    level->SetClock([this] { return m_now; });
    level->SetTimeRange(3600);
    level->AddValue(wxS("rtt"), 40, m_now);
    const wxImage levelImage = Render(*level, wxSize(400, 200));
    SaveForViewing(levelImage, "levelgraph-ru");
    ExpectTextsInside(level->GetDrawnTexts(), levelImage.GetSize());
    EXPECT_NE(FindText(level->GetDrawnTexts(), wxString::FromUTF8("-60мин")), nullptr);
}
