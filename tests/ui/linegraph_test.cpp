// The per-tone graph: its tone and value axes, the trimming of its snapshot history by
// clock hour, and the areas and lines it paints.

#include "ui/linegraph.h"

#include "ui/graphlabels.h"
#include "ui/lineseries.h"
#include "graphtestutil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Each colour has a single non-zero channel, so a pixel read back from a rendered picture tells
// which series painted it.
const wxColour kUpRed(205, 0, 0), kDownGreen(0, 205, 0), kSnrBlue(0, 0, 205);

CLineSeriesStyle UpStyle()
{
    return CLineSeriesStyle(CLineSeriesStyle::KIND_AREA, CLineSeriesStyle::AXIS_LEFT, {{0, 128, kUpRed}}, 1);
}

CLineSeriesStyle DownStyle()
{
    return CLineSeriesStyle(CLineSeriesStyle::KIND_AREA, CLineSeriesStyle::AXIS_LEFT, {{128, 512, kDownGreen}}, 1);
}

CLineSeriesStyle SnrStyle()
{
    return CLineSeriesStyle(CLineSeriesStyle::KIND_LINE, CLineSeriesStyle::AXIS_RIGHT, {{0, 1024, kSnrBlue}}, 2);
}

// A row of the inner plot at or below y that no grid line crosses.
int OffGrid(const CLineGraph& graph, int y)
{
    // Grid lines lie at whole multiples of the step above the bottom edge, and moving down means a
    // larger y. With the bottom at 250 and a step of 14, y = 194 is 56 above it and so on a line,
    // and the result is 195. The step must be at least 2: with 1 each row would count as a line
    // and the loop would not end.
    const int bottom = graph.GetInnerPlot().GetBottom() + 1;
    while ((bottom - y) % graph.GetValueGrid().step == 0)
        ++y;
    return y;
}

std::vector<int> Flat(int value)
{
    // The same value on each tone lets a test check an averaged snapshot at whichever index it
    // likes.
    return std::vector<int>(CLineGraph::kTones, value);
}
} // namespace

TEST(LineSeriesTest, ElevenSnapshotsOfOneHourShrinkToSix)
{
    CFixedLocale locale;
    CLineSeries series(UpStyle(), 16);
    // One snapshot a minute from 11:00 to 11:10, each filled with its own number. The eleventh
    // sets off the trimming, which keeps the newest as it is and merges the other ten in pairs: 1
    // + 10 / 2 = 6.
    for (int k = 0; k < 11; ++k)
        series.AddSnapshot(Flat(k), kElevenOClock + 60 * k, CLineGraph::kTones);
    const auto& s = series.Snapshots();
    ASSERT_EQ(s.size(), 6u);
    EXPECT_EQ(s[0].values[0], 10);
    EXPECT_EQ(s[0].time, kElevenOClock + 600);
    // pairs (9, 8), (7, 6) ...: the integer mean, the newer one's time
    for (int p = 0; p < 5; ++p)
    {
        // For p = 0 the pair is 9 and 8, whose mean 17 / 2 is cut to 8 and stamped 11:09; for p =
        // 4 it is 1 and 0, giving 0. The history runs from newest to oldest, so p counts back in
        // time.
        EXPECT_EQ(s[1 + p].values[100], (9 - 2 * p + 8 - 2 * p) / 2) << p;
        EXPECT_EQ(s[1 + p].time, kElevenOClock + 60 * (9 - 2 * p)) << p;
        EXPECT_EQ(s[1 + p].values.size(), static_cast<size_t>(CLineGraph::kTones));
    }
    // trimmed again only past ten
    for (int k = 11; k < 15; ++k)
        series.AddSnapshot(Flat(k), kElevenOClock + 60 * k, CLineGraph::kTones);
    // Four additions bring the six snapshots to ten, which is still within the limit, so nothing
    // is merged.
    EXPECT_EQ(series.Snapshots().size(), 10u);
}

TEST(LineSeriesTest, APairAcrossTheHourIsDropped)
{
    CFixedLocale locale;
    CLineSeries series(UpStyle(), 16);
    // nine snapshots from 10:59:00 to 10:59:48, then 11:00:10 and 11:00:20
    for (int k = 0; k < 9; ++k)
        series.AddSnapshot(Flat(k), kElevenOClock - 60 + 6 * k, CLineGraph::kTones);
    series.AddSnapshot(Flat(9), kElevenOClock + 10, CLineGraph::kTones);
    series.AddSnapshot(Flat(10), kElevenOClock + 20, CLineGraph::kTones);
    const auto& s = series.Snapshots();
    // the newest, then (10:59:42, 10:59:36) ... ; (11:00:10, 10:59:48) is gone
    ASSERT_EQ(s.size(), 5u);
    EXPECT_EQ(s[0].values[0], 10);
    // 9 and 8 vanish together, so the first merged entry comes from 7 and 6 (13 / 2 = 6), and four
    // pairs remain behind the newest.
    EXPECT_EQ(s[1].values[0], (7 + 6) / 2);
    EXPECT_EQ(s[4].values[0], (1 + 0) / 2);
    // shown: the newest of the current hour; at noon nothing
    ASSERT_NE(series.ShownSnapshot(kElevenOClock + 30), nullptr);
    EXPECT_EQ(series.ShownSnapshot(kElevenOClock + 30)->values[0], 10);
    EXPECT_EQ(series.ShownSnapshot(kElevenOClock + 3600), nullptr);
    // The clock hour decides, not the order in time: asked at 10:59:30, the series gives the
    // merged snapshot stamped 10:59:42.
    EXPECT_EQ(series.ShownSnapshot(kElevenOClock - 30)->values[0], (7 + 6) / 2);
}

TEST(LineSeriesTest, TrimmingStopsAtSnapshotsOlderThan25Hours)
{
    CFixedLocale locale;
    CLineSeries series(UpStyle(), 16);
    const int64_t now = kElevenOClock;
    // 100000 seconds are about 27.8 hours, beyond the 25-hour limit, while the next five snapshots
    // fall in the minute before now. Neither group crosses an hour, so age alone decides what is
    // dropped here.
    for (int k = 0; k < 6; ++k)
        series.AddSnapshot(Flat(k), now - 100000 + k, CLineGraph::kTones);
    for (int k = 6; k < 11; ++k)
        series.AddSnapshot(Flat(k), now - 50 + k, CLineGraph::kTones);
    // newest, two pairs of the last minute; the pair (5, 4) is too old: the rest goes
    ASSERT_EQ(series.Snapshots().size(), 3u);
}

TEST(LineLabelsTest, ToneAndFrequencyLabels)
{
    CFixedLocale locale;
    // Eight divisions give nine labels, as both ends are labelled, and the unit stands on the last
    // one only. A division spans 512 / 8 = 64 tones, or 276 kHz at 4.3125 kHz a tone.
    std::vector<std::string> tones, khz;
    for (const wxString& t : ToneLabels(512, 8))
        tones.push_back(t.utf8_string());
    for (const wxString& t : FrequencyLabels(512, 8, CLineGraph::kKhzPerTone))
        khz.push_back(t.utf8_string());
    EXPECT_EQ(tones, (std::vector<std::string>{"0", "64", "128", "192", "256", "320", "384", "448", "512 Tone"}));
    EXPECT_EQ(khz,
              (std::vector<std::string>{"0", "276", "552", "828", "1104", "1380", "1656", "1932", "2208 kHz"}));
}

class CLineGraphTest : public CGraphTest
{
protected:
    CLineGraph* MakeGraph()
    {
        // The frame is the parent and so deletes the graph. The clock reads m_now at each call, so
        // a test moves time on by changing that member.
        CLineGraph* graph = new CLineGraph(m_frame);
        graph->SetClock([this] { return m_now; });
        graph->SetSeriesStyle(wxS("Up. Bits Per Tone"), UpStyle(), 16);
        graph->SetSeriesStyle(wxS("Dn. Bits Per Tone"), DownStyle(), 16);
        graph->SetSeriesStyle(wxS("SNR Per Tone"), SnrStyle(), 60);
        return graph;
    }
};

TEST_F(CLineGraphTest, A552PixelGraphHasEightDivisionsOf64Tones)
{
    CLineGraph* graph = MakeGraph();
    const wxImage image = Render(*graph, wxSize(552, 300));
    SaveForViewing(image, "linegraph-empty");
    ExpectTextsInside(graph->GetDrawnTexts(), image.GetSize());
    EXPECT_EQ(graph->GetToneGrid().divisions, 8);
    EXPECT_EQ(graph->GetToneGrid().step, 64);
    const GraphTexts& texts = graph->GetDrawnTexts();
    const CGraphText* first = FindText(texts, wxS("276"));
    ASSERT_NE(first, nullptr);
    // The 552 pixels less 20 on each side leave one pixel per tone, so the first division lies 64
    // pixels right of x = 20. One pixel of slack covers the halving of an odd label width.
    EXPECT_NEAR(first->rect.x + first->rect.width / 2, 20 + 64, 1);
    const CGraphText* last = FindText(texts, wxS("2208 kHz"));
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->rect.y, first->rect.y);
    EXPECT_NE(FindText(texts, wxS("512 Tone")), nullptr);
    EXPECT_NE(FindText(texts, wxS("Up. Bits Per Tone")), nullptr);
}

TEST_F(CLineGraphTest, UpstreamBitsDrawOneRedAreaEndingAtTone31)
{
    CLineGraph* graph = MakeGraph();
    std::vector<int> bits(CLineGraph::kTones, 0);
    for (int t = 6; t <= 31; ++t)
        bits[t] = 8;
    graph->AddSnapshot(wxS("Up. Bits Per Tone"), bits);
    graph->AddSnapshot(wxS("unknown"), bits);
    // A name without a style set beforehand is ignored; no series is created for it.
    EXPECT_EQ(graph->GetSeries().count(wxS("unknown")), 0u);
    const wxImage image = Render(*graph, wxSize(552, 300));
    SaveForViewing(image, "linegraph-upstream", 2);

    const wxRect inner = graph->GetInnerPlot();
    const int y = inner.GetBottom() - 2;
    // along a row near the bottom: one run of red, from tone 0 to tone 31
    int runs = 0, lastRed = -1;
    bool inRun = false;
    for (int x = inner.x; x <= inner.GetRight(); ++x)
    {
        const wxColour c = Pixel(image, x, y);
        // Darker shades of the area's red still count, but white does not, as it has green and
        // blue in it.
        const bool red = c.Red() >= 150 && c.Green() == 0 && c.Blue() == 0;
        if (red && !inRun)
            ++runs;
        if (red)
            lastRed = x;
        inRun = red;
    }
    EXPECT_EQ(runs, 1);
    EXPECT_NEAR(lastRed, graph->ToneX(31) + 1, 1);
    // half the height (8 of 16) inside, white above
    const int x20 = graph->ToneX(20) + 1;
    // A quarter of the height up lies inside an area that reaches 8 / 16, and a quarter down from
    // the top lies above it. OffGrid() keeps both samples from hitting a grid line instead of the
    // area or the background.
    const int lower = OffGrid(*graph, inner.GetBottom() - inner.height / 4);
    EXPECT_EQ(Pixel(image, x20, lower), kUpRed);
    EXPECT_EQ(Pixel(image, x20, OffGrid(*graph, inner.y + inner.height / 4)), *wxWHITE);
    EXPECT_EQ(Pixel(image, graph->ToneX(40) + 1, inner.GetBottom() - 3), *wxWHITE);

    // an hour later the series shows nothing
    m_now += 3600;
    const wxImage later = Render(*graph, wxSize(552, 300));
    EXPECT_EQ(Pixel(later, x20, lower), *wxWHITE);
}

TEST_F(CLineGraphTest, SnrLabelsTheRightAxisInStepsOfThreeWithoutTheTop)
{
    CLineGraph* graph = MakeGraph();
    std::vector<int> snr(CLineGraph::kTones);
    // A staircase from 30 to 37 that repeats every 64 tones; tone 200 gives 30 + 8 / 8 = 31.
    for (int t = 0; t < CLineGraph::kTones; ++t)
        snr[t] = 30 + (t % 64) / 8;
    graph->AddSnapshot(wxS("SNR Per Tone"), snr);
    std::vector<int> down(CLineGraph::kTones, 0);
    for (int t = 40; t < 400; ++t)
        down[t] = 10;
    graph->AddSnapshot(wxS("Dn. Bits Per Tone"), down);
    const wxImage image = Render(*graph, wxSize(552, 300));
    SaveForViewing(image, "linegraph-snr", 2);
    ASSERT_EQ(graph->GetValueGrid().divisions, 16);
    const wxRect inner = graph->GetInnerPlot();
    const GraphTexts& texts = graph->GetDrawnTexts();
    // the labels starting at the plot's right edge
    std::vector<std::string> right;
    for (const CGraphText& t : texts)
        if (t.rect.x == inner.GetRight() + 1)
            right.push_back(t.text.utf8_string());
    std::vector<std::string> expected;
    // The axis reaches 60 over 16 divisions, and 60 / 16 is cut to 3, so the labels run from 3 to
    // 45; the one at the top is left out.
    for (int i = 1; i < 16; ++i)
        expected.push_back(wxString::Format(wxS("%3d "), 3 * i).utf8_string());
    EXPECT_EQ(right, expected);
    // the left axis from the first left series by name ("Dn."): 16 / 16, up to the top
    const CGraphText* top = FindText(texts, wxS(" 16 "));
    ASSERT_NE(top, nullptr);
    EXPECT_LE(top->rect.GetRight() + 1, inner.x - 1);
    const CGraphText* one = FindText(texts, wxS("  1 "));
    ASSERT_NE(one, nullptr);
    // GetRight() is the last pixel inside a rectangle, so adding 1 gives the first one past the
    // text.
    EXPECT_EQ(one->rect.GetRight() + 1, inner.x - 1 - 4);
    ExpectTextsInside(texts, image.GetSize());
    // the SNR line over the green area: the range colour, 2 pixels wide
    const int x = graph->ToneX(200);
    // The column is searched from top to bottom because only the colour matters. At 31 of 60 the
    // line runs at about 0.52 of the height, inside the green that reaches 10 / 16, so it shows
    // only if it is painted after the area.
    bool line = false;
    for (int yy = inner.y; yy <= inner.GetBottom(); ++yy)
        line = line || Pixel(image, x, yy) == kSnrBlue;
    EXPECT_TRUE(line);
    EXPECT_EQ(Pixel(image, graph->ToneX(300) + 1, inner.GetBottom() - 3), kDownGreen);
    EXPECT_EQ(Pixel(image, graph->ToneX(20) + 1, inner.GetBottom() - 3), *wxWHITE);
}
