// The level graph: its sample lists (thinning, spike clamp, halving), its axis and time
// labels, and what it paints into a bitmap.

#include "ui/levelgraph.h"

#include "ui/graphlabels.h"
#include "ui/graphsize.h"
#include "ui/levelseries.h"
#include "graphtestutil.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace
{
// Checks the graph in three layers: the sample list of one series, the functions that make label
// texts, and the whole graph painted into a bitmap. Sample times are given explicitly and the
// graph's clock is replaced, so no result depends on when the test runs. In a sample list the
// newest sample comes first. The painting tests add values, render, and then read the plot
// rectangle, grids and drawn texts, which describe that last rendering, before they look at single
// pixels.
const size_t kNoHalving = 100000;

// Turns the labels into plain strings, so they compare directly with a list of literals and print
// readably on failure.
std::vector<std::string> Utf8(const std::vector<wxString>& texts)
{
    std::vector<std::string> out;
    for (const wxString& t : texts)
        out.push_back(t.utf8_string());
    return out;
}
} // namespace

TEST(LevelSeriesTest, RepeatedValueKeepsThe50NewestAndRemovesOlderDuplicatesOnePerAddition)
{
    // With 53 equal samples, 50 are protected as newest and the three behind them are times 2, 1
    // and 0. The middle one goes, leaving 52. The next addition pushes 3 out of the newest, so 3,
    // 2 and 0 stand there and 2 goes. Each later addition removes one in the same way.
    const int64_t t0 = 1000000;
    CLevelSeries series;
    for (int i = 0; i < 200; ++i)
    {
        // The limit kNoHalving is above any count reached in these tests, so just the rule under
        // test changes the list.
        series.Add(t0 + i, 7, t0 + i, kNoHalving);
        if (i >= 52)
        {
            ASSERT_EQ(series.Samples().size(), 52u) << "after " << i + 1 << " samples";
        }
    }
    const GraphSamples& s = series.Samples();
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(s[i].time, t0 + 199 - i);
    EXPECT_EQ(s[50].time, t0 + 149); // the last one to leave the 50 newest
    EXPECT_EQ(s[51].time, t0);       // the first one ever: never the middle of three
}

// The first ten samples are about 90000 seconds old, past the 86400 of a day, and are pushed
// behind the 50 newest by the second loop. The values alternate between 1 and 2 so that the
// removal of repeated values can't be what shortens the list.
TEST(LevelSeriesTest, SamplesOlderThanADayBeyondThe50NewestAreCut)
{
    const int64_t now = 5000000;
    CLevelSeries series;
    for (int i = 0; i < 10; ++i)
        series.Add(now - 90000 + i, 1 + i % 2, now, kNoHalving);
    for (int i = 0; i < 50; ++i)
        series.Add(now - 50 + i, 1 + i % 2, now, kNoHalving);
    ASSERT_EQ(series.Samples().size(), 50u);
    for (const CGraphSample& s : series.Samples())
        EXPECT_GT(s.time, now - 86400);
}

TEST(LevelSeriesTest, SpikeIsClampedOnceAHundredNonZeroValuesExist)
{
    const int64_t now = 5000000;
    // before 100 values there is no average: the spike stays
    CLevelSeries young;
    // Alternating 10 and 11 keeps repeated values from being thinned out, so the number of samples
    // is the number added.
    for (int k = 0; k < 50; ++k)
        young.Add(now - 400 + k, 10 + k % 2, now, kNoHalving);
    young.Add(now, 1000000, now, kNoHalving);
    EXPECT_EQ(young.Samples().front().value, 1000000u);

    CLevelSeries series;
    for (int k = 0; k < 300; ++k)
        series.Add(now - 400 + k, 10 + k % 2, now, kNoHalving);
    // Each group of 100 holds fifty tens and fifty elevens: 1050 / 100 is 10 in whole numbers.
    EXPECT_EQ(series.RunningAverage(), 10u);
    // The new value counts in the average that limits it. The newest group is this value and the
    // 99 before it, fifty elevens and forty-nine tens, which is where the 1040 below comes from.
    series.Add(now, 100000, now, kNoHalving);
    // groups of 100, newest first: (100000 + 1040) / 100 = 1010, then 10 and 10;
    // the average 1010, (1010 + 10) / 2 = 510, (510 + 10) / 2 = 260; the limit 100 times it
    EXPECT_EQ(series.Samples().front().value, 26000u);
    // The neighbour keeps its value: the limit is applied to the sample being added, not to the
    // list.
    EXPECT_EQ(series.Samples()[1].value, 11u);
}

// The limit is 10, so the eleventh addition triggers the halving. Pairs are formed from the newest
// old sample backwards: 106 with 105, 104 with 103, 102 with 101, and 100 is left alone. The
// sample times 7000 and 100 seconds back lie well on either side of the hour.
TEST(LevelSeriesTest, HalvingMergesPairsOlderThanAnHourPastTheLimit)
{
    const int64_t now = 5000000;
    CLevelSeries series;
    for (int i = 0; i < 7; ++i)
        series.Add(now - 7000 + 10 * i, 100 + i, now, 10);
    for (int i = 0; i < 4; ++i)
        series.Add(now - 100 + i, 200 + i, now, 10);
    // 11 samples > 10: the 4 recent stay, the 7 old become 3 merged pairs and 1 single
    const GraphSamples& s = series.Samples();
    ASSERT_EQ(s.size(), 8u);
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(s[i].merged);
    EXPECT_TRUE(s[4].merged);
    EXPECT_EQ(s[4].value, 105u); // (106 + 105) / 2
    // The merged time is the middle of the pair's times, 60 and 50.
    EXPECT_EQ(s[4].time, now - 7000 + 55);
    EXPECT_TRUE(s[6].merged);
    EXPECT_FALSE(s[7].merged);
    EXPECT_EQ(s[7].value, 100u);
}

// The unit stands on the last relative label alone, and the tick at the present moment has an
// empty one. The range decides the unit: 120 counts in seconds, 3600 in minutes, 36000 in hours.
TEST(LevelLabelsTest, RelativeClockAndValueLabels)
{
    CFixedLocale locale;
    EXPECT_EQ(Utf8(LevelRelativeLabels(120, 5)),
              (std::vector<std::string>{"", "-24", "-48", "-72", "-96", "-120sec"}));
    EXPECT_EQ(Utf8(LevelRelativeLabels(3600, 10)),
              (std::vector<std::string>{"", "-6", "-12", "-18", "-24", "-30", "-36", "-42", "-48", "-54", "-60min"}));
    EXPECT_EQ(Utf8(LevelRelativeLabels(36000, 5)).back(), "-10hours");
    // seconds are cut off the local time of day
    EXPECT_EQ(Utf8(LevelClockLabels(120, 5, kElevenOClock)),
              (std::vector<std::string>{"now", "10:59", "10:59", "10:58", "10:58", "10:58"}));
    EXPECT_EQ(ClockLabel(kElevenOClock + 59), wxS("11:00"));
    EXPECT_EQ(Utf8(LevelValueLabels(50, 5, wxS("db"))),
              (std::vector<std::string>{"", " 10 db", " 20 db", " 30 db", " 40 db", " 50 db"}));
    // Numbers are padded to three places, as in " 10 db"; a longer one is written in full.
    EXPECT_EQ(Utf8(LevelValueLabels(5120, 10, wxS("ms"))).back(), "5120 ms");
}

// Makes graphs whose time and width come from the test. The parent frame owns them, so a test
// never deletes its graph.
class CLevelGraphTest : public CGraphTest
{
protected:
    CLevelGraph* MakeGraph(int style = CLevelGraph::STYLE_CURVE, int legend = CLevelGraph::LEGEND_BELOW)
    {
        CLevelGraph* graph = new CLevelGraph(m_frame, style, legend);
        // Reads m_now at each call, so the graph follows the fixture's time and not a copy taken
        // here.
        graph->SetClock([this] { return m_now; });
        graph->SetWidthSource([] { return 1000; });
        return graph;
    }
};

// The values rise by one each second and end at 45 exactly now, so both the axis and the place of
// the newest point can be worked out by hand.
TEST_F(CLevelGraphTest, ValuesUpTo45GiveAxis50AndTheLabelsOfA120SecondWindow)
{
    CLevelGraph* graph = MakeGraph();
    graph->SetSeriesColour(wxS("NAT"), *wxRED);
    for (int v = 0; v <= 45; ++v)
        graph->AddValue(wxS("NAT"), static_cast<uint64_t>(v), m_now - 45 + v);
    const wxImage image = Render(*graph, wxSize(360, 250));
    SaveForViewing(image, "levelgraph-45");
    ExpectTextsInside(graph->GetDrawnTexts(), image.GetSize());

    EXPECT_EQ(graph->GetAxisMaximum(), 50u);
    const wxRect plot = graph->GetPlotRect();
    // 300 pixels of plot width: 5 divisions of 60 pixels
    ASSERT_EQ(graph->GetTimeGrid().divisions, 5);
    EXPECT_EQ(graph->GetTimeGrid().step, 60);
    EXPECT_EQ(plot.x, 40);
    EXPECT_EQ(plot.y, 15);

    const GraphTexts& texts = graph->GetDrawnTexts();
    // value labels every 50 / divisions, right-aligned 4 pixels left of the plot; none at 0
    const int divisions = graph->GetValueGrid().divisions;
    // The number of value divisions depends on the height left for the plot, so both are accepted
    // and the label values are derived from it: 5 divisions give steps of 10, 10 give steps of 5.
    EXPECT_TRUE(divisions == 5 || divisions == 10) << divisions;
    for (int i = 1; i <= divisions; ++i)
    {
        const CGraphText* label = FindText(texts, wxString::Format(wxS("%3u db"), 50u / divisions * i));
        ASSERT_NE(label, nullptr) << i;
        // GetRight is the last column inside the rectangle, so one is added to get the edge. The
        // same holds for GetBottom below.
        EXPECT_EQ(label->rect.GetRight() + 1, plot.x - 4);
        const int line = plot.GetBottom() + 1 - i * graph->GetValueGrid().step;
        EXPECT_EQ(label->rect.y + label->rect.height / 2, line);
    }
    EXPECT_EQ(FindText(texts, wxS("  0 db")), nullptr);
    EXPECT_EQ(FindText(texts, wxS("0 db")), nullptr);
    // the time labels: relative above, clock below; the leftmost starts at its tick
    for (const char* relative : {"-24", "-48", "-72", "-96"})
        EXPECT_NE(FindText(texts, relative), nullptr) << relative;
    const CGraphText* leftmost = FindText(texts, wxS("-120sec"));
    ASSERT_NE(leftmost, nullptr);
    // This label starts at its tick instead of being centred on it.
    EXPECT_EQ(leftmost->rect.x, plot.x);
    EXPECT_EQ(leftmost->rect.y, 0);
    const CGraphText* now = FindText(texts, wxS("now"));
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now->rect.y, plot.GetBottom() + 1 + 4);
    // Centred on the right edge of the plot; one pixel is allowed for halving an odd width.
    EXPECT_NEAR(now->rect.x + now->rect.width / 2, plot.x + plot.width, 1);
    EXPECT_NE(FindText(texts, wxS("10:58")), nullptr);
    // the legend: the newest value and the name
    EXPECT_NE(FindText(texts, wxS("45")), nullptr);
    EXPECT_NE(FindText(texts, wxS("NAT")), nullptr);

    // pixels: the border, the white plot, the curve at its newest point (45 of 50)
    EXPECT_EQ(Pixel(image, plot.x, plot.y + 30), *wxBLACK);
    EXPECT_EQ(Pixel(image, plot.x + 20, plot.y + 5), *wxWHITE);
    const int inner = plot.height - 2;
    // The point 45 lies 5 of 50 parts below the top, measured inside the border lines.
    const int y45 = plot.y + 1 + inner * 5 / 50;
    bool curve = false;
    // A few rows are searched because the pen's width and rounding can move the line slightly; the
    // check six pixels higher makes sure the line is no thicker than that.
    for (int y = y45 - 3; y <= y45 + 3; ++y)
        curve = curve || Pixel(image, plot.GetRight() - 1, y) == *wxRED;
    EXPECT_TRUE(curve) << "no curve near y " << y45;
    EXPECT_EQ(Pixel(image, plot.GetRight() - 1, y45 - 6), *wxWHITE);
    // 45 seconds back of a 120 s window: the curve starts at 45 / 120 of the width
    EXPECT_EQ(Pixel(image, plot.x + plot.width / 2, plot.GetBottom() - 5), *wxWHITE);
}

// An hour gives ten divisions of six minutes. One sample is enough, since the labels follow from
// the range and the clock and not from the data.
TEST_F(CLevelGraphTest, AnHourWindowCountsInMinutes)
{
    CLevelGraph* graph = MakeGraph();
    graph->SetTimeRange(3600);
    graph->AddValue(wxS("a"), 5, m_now);
    SaveForViewing(Render(*graph, wxSize(520, 250)), "levelgraph-hour");
    ExpectTextsInside(graph->GetDrawnTexts(), wxSize(520, 250));
    ASSERT_EQ(graph->GetTimeGrid().divisions, 10);
    const GraphTexts& texts = graph->GetDrawnTexts();
    for (int i = 1; i < 10; ++i)
        EXPECT_NE(FindText(texts, wxString::Format(wxS("-%d"), 6 * i)), nullptr) << i;
    EXPECT_NE(FindText(texts, wxS("-60min")), nullptr);
    EXPECT_NE(FindText(texts, wxS("10:54")), nullptr);
    EXPECT_NE(FindText(texts, wxS("10:00")), nullptr);
}

// A zero doesn't create a series, but once the series exists a zero is recorded like any other
// value. AddZeroSamples then adds one more to it, making three. After removal, asking for the
// colour of the name gives black and doesn't fail.
TEST_F(CLevelGraphTest, AddValueIfNonZeroMakesNoSeriesForZero)
{
    CLevelGraph* graph = MakeGraph();
    graph->AddValueIfNonZero(wxS("tcp"), 0, m_now);
    EXPECT_EQ(graph->GetSeries().count(wxS("tcp")), 0u);
    graph->AddValueIfNonZero(wxS("tcp"), 3, m_now);
    graph->AddValueIfNonZero(wxS("tcp"), 0, m_now + 1);
    ASSERT_EQ(graph->GetSeries().count(wxS("tcp")), 1u);
    EXPECT_EQ(graph->GetSeries().at(wxS("tcp")).Samples().size(), 2u);
    EXPECT_EQ(graph->GetSeries().at(wxS("tcp")).Samples().front().value, 0u);
    graph->AddZeroSamples();
    EXPECT_EQ(graph->GetSeries().at(wxS("tcp")).Samples().size(), 3u);
    graph->RemoveSeries(wxS("tcp"));
    EXPECT_TRUE(graph->GetSeries().empty());
    EXPECT_EQ(graph->GetSeriesColour(wxS("tcp")), *wxBLACK);
}

TEST_F(CLevelGraphTest, BandsAndRightLegendAndMarginProvider)
{
    // The graph is given the address of this local object, so it has to stay alive until the
    // rendering below is done.
    class CMargin : public CGraphSize
    {
    public:
        int GetLeftMargin() override { return 80; }
    } margin;
    CLevelGraph* graph = MakeGraph(CLevelGraph::STYLE_CURVE, CLevelGraph::LEGEND_RIGHT);
    graph->m_marginProvider = &margin;
    graph->m_unit = wxS("ms");
    const wxColour green(200, 255, 200);
    // The band covers 0 to 25, which is half the plot because the axis ends at 50. The data must
    // therefore still peak at 45.
    graph->SetBands({CLevelBand{0, 25, green}});
    for (int v = 0; v <= 45; v += 3)
        graph->AddValue(wxS("rtt"), static_cast<uint64_t>(v), m_now - 45 + v);
    const wxImage image = Render(*graph, wxSize(500, 250));
    SaveForViewing(image, "levelgraph-bands");
    const wxRect plot = graph->GetPlotRect();
    EXPECT_EQ(plot.x, 80);
    EXPECT_EQ(graph->GetAxisMaximum(), 50u);
    // the band fills the lower half of the plot
    EXPECT_EQ(Pixel(image, plot.x + 10, plot.GetBottom() - 3), green);
    // Five pixels on either side of the middle leave room for rounding. The column is near the
    // left edge, far from the curve, which covers just the newest 45 of 120 seconds.
    EXPECT_EQ(Pixel(image, plot.x + 10, plot.y + plot.height / 2 - 5), *wxWHITE);
    EXPECT_EQ(Pixel(image, plot.x + 10, plot.y + plot.height / 2 + 5), green);
    // the right legend left of the client's edge, the plot narrowed for it
    const CGraphText* name = FindText(graph->GetDrawnTexts(), wxS("rtt"));
    ASSERT_NE(name, nullptr);
    EXPECT_LE(name->rect.GetRight(), 499);
    // The plot has to end before the legend begins, so a long name can't be drawn over the curve.
    EXPECT_LT(plot.GetRight(), name->rect.x);
    EXPECT_NE(FindText(graph->GetDrawnTexts(), wxS(" 50 ms")), nullptr);
}

// The values are a running total that grows by 100 a second up to 3000. The graph shows the
// difference per second, so the axis is 110 and the legend says 100, not 3000.
TEST_F(CLevelGraphTest, RateStyleDrawsBarsOfThePerSecondRate)
{
    CLevelGraph* graph = MakeGraph(CLevelGraph::STYLE_RATE, CLevelGraph::LEGEND_RIGHT);
    graph->SetSeriesColour(wxS("udp"), *wxBLUE);
    graph->SetTimeRange(60);
    for (int i = 0; i <= 30; ++i)
        graph->AddValue(wxS("udp"), static_cast<uint64_t>(100 * i), m_now - 30 + i);
    const wxImage image = Render(*graph, wxSize(500, 250));
    SaveForViewing(image, "levelgraph-rate");
    // rate 100 a second: axis 110; the right legend shows the rate
    EXPECT_EQ(graph->GetAxisMaximum(), 110u);
    EXPECT_NE(FindText(graph->GetDrawnTexts(), wxS("100")), nullptr);
    const wxRect plot = graph->GetPlotRect();
    EXPECT_EQ(Pixel(image, plot.GetRight() - 3, plot.GetBottom() - 5), *wxBLUE);
    // A bar of 100 on an axis of 110 leaves the top eleventh of the plot white.
    EXPECT_EQ(Pixel(image, plot.GetRight() - 3, plot.y + 3), *wxWHITE);
}

// Puts 3600 samples into fewer than 800 columns, more than four for each column. The graph's own
// drawing is kept as an image, then every sample is drawn over it; if leaving out points lost
// nothing visible, the second drawing changes almost no pixels.
TEST_F(CLevelGraphTest, DenseCurveDrawnWithFewerPointsLooksTheSame)
{
    CLevelGraph* graph = MakeGraph();
    graph->SetTimeRange(3600);
    graph->SetSeriesColour(wxS("load"), *wxBLUE);
    // A jitter of 0 to 299 on top of a level that rises by 40 every 300 samples. Consecutive
    // values differ, so none is removed as a repeat.
    for (int i = 0; i < 3600; ++i)
        graph->AddValue(wxS("load"), static_cast<uint64_t>(500 + (i * 7919) % 300 + (i / 300) * 40),
                        m_now - 3599 + i);
    const wxSize size(800, 300);
    wxBitmap bitmap(size, 24);
    wxImage drawn, overdrawn;
    {
        wxMemoryDC dc(bitmap);
        graph->Render(dc, size);
        // Taken before the overdrawing starts, as the same bitmap is used for both pictures.
        drawn = bitmap.ConvertToImage();
        // every sample, on top of what the graph drew
        const wxRect plot = graph->GetPlotRect();
        const wxRect inner(plot.x + 1, plot.y + 1, plot.width - 1, plot.height - 1);
        std::vector<wxPoint> all;
        // Uses the graph's own offset functions, so a point lands where the graph would put it: a
        // sample from now has offset 0 and sits at the right edge.
        for (const CGraphSample& s : graph->GetSeries().at(wxS("load")).Samples())
            all.emplace_back(inner.GetRight() - OffsetFromRight(inner.width - 1, m_now - s.time, 3600),
                             inner.y + OffsetFromTop(inner.height - 1, s.value, graph->GetAxisMaximum()));
        // Makes sure the series was neither thinned nor halved; otherwise the comparison would
        // lack samples.
        ASSERT_EQ(all.size(), 3600u);
        // Keeps the wide pen off the border, where a changed pixel would be counted as a
        // difference.
        dc.SetClippingRegion(inner);
        wxPen pen(*wxBLUE, 2);
        pen.SetJoin(wxJOIN_BEVEL);
        dc.SetPen(pen);
        dc.DrawLines(static_cast<int>(all.size()), all.data());
    }
    // The device context is gone by now, so the bitmap is released and its drawing is complete.
    overdrawn = bitmap.ConvertToImage();
    ExpectTextsInside(graph->GetDrawnTexts(), size);
    SaveForViewing(drawn, "levelgraph-dense");
    SaveForViewing(overdrawn, "levelgraph-dense-all");
    int blue = 0, changed = 0;
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x)
        {
            blue += Pixel(drawn, x, y) == *wxBLUE;
            changed += Pixel(drawn, x, y) != Pixel(overdrawn, x, y);
        }
    // Proves that there is a substantial curve, so the limit below, 2 percent of its pixels, can't
    // be met by a nearly empty picture.
    EXPECT_GT(blue, 20000);
    EXPECT_LT(changed, blue / 50) << changed << " of " << blue;
}

// Six names don't fit in 300 pixels, so the legend takes several rows. These take height from the
// plot and are not drawn over it, which the comparison with a one-name graph of the same size
// shows.
TEST_F(CLevelGraphTest, ALegendWiderThanTheGraphWrapsIntoRows)
{
    CLevelGraph* graph = MakeGraph();
    const char* const names[] = {"Up. SNR", "Dn. SNR", "Up. Attn", "Dn. Attn", "Dn. CRC", "Up. CRC"};
    for (const char* name : names)
        graph->AddValue(wxString::FromUTF8(name), 30, m_now);
    const wxSize size(300, 200);
    const wxImage image = Render(*graph, size);
    SaveForViewing(image, "levelgraph-legend-rows");
    ExpectTextsInside(graph->GetDrawnTexts(), size);
    // Holds each different top position once, in rising order, so its size is the number of rows
    // and its last element the lowest row.
    std::set<int> rows;
    for (const char* name : names)
    {
        const CGraphText* text = FindText(graph->GetDrawnTexts(), wxString::FromUTF8(name));
        ASSERT_NE(text, nullptr) << name;
        EXPECT_GT(text->rect.y, graph->GetPlotRect().GetBottom() + 1) << name << " below the plot";
        rows.insert(text->rect.y);
    }
    EXPECT_GE(rows.size(), 2u);

    // one series fits in one row, at the bottom as before
    CLevelGraph* single = MakeGraph();
    single->AddValue(wxS("Dn. SNR"), 30, m_now);
    Render(*single, size);
    const CGraphText* text = FindText(single->GetDrawnTexts(), wxS("Dn. SNR"));
    ASSERT_NE(text, nullptr);
    // The single row sits where the lowest of the wrapped rows is: further rows are added above
    // the bottom one, not below it.
    EXPECT_EQ(text->rect.y, *rows.rbegin());
    EXPECT_GT(single->GetPlotRect().height, graph->GetPlotRect().height);
}
