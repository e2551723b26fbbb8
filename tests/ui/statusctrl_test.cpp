// The status bar, its panel and the percentage history: zone colours, text colours,
// percentages without wrapping, the history's width and the right click.

#include "ui/statusctrl.h"

#include "ui/graphctrl.h"
#include "ui/istatusmenuhost.h"
#include "ui/mainwnd.h"
#include "ui/statuspanel.h"
#include "graphtestutil.h"

#include <gtest/gtest.h>

#include <wx/uiaction.h>

#include <type_traits>
#include <vector>

// Checked at compile time, so no main window has to be made here; the click test uses
// CRecordingMenuHost in its place.
static_assert(std::is_base_of<IStatusMenuHost, CMainWnd>::value, "the main window takes the bars' right clicks");

namespace
{
const wxColour kRed(255, 0, 0), kYellow(255, 255, 0), kGreen(0, 255, 0), kDark(0, 128, 0);

// The bar drawn 60 x 88: 20 rows of 5 % each, columns at x 13 and 30, row i at y 63 - 3i.
const wxSize kBarSize(60, 88);
const int kRows = 20;
// Counts from the bottom: row 0 starts at y 63 and row 19 at y 6, for a bar of kBarSize.
int RowY(int i)
{
    return 63 - 3 * i;
}

// 'R', 'Y', 'G' for a lit row, '.' for a dark one, '?' for anything else, bottom row first.
std::string RowArt(const wxImage& im)
{
    std::string art;
    for (int i = 0; i < kRows; ++i)
    {
        const wxColour c = Pixel(im, 13, RowY(i));
        // A lit row is solid over two lines, so both ends of each column are probed, x 13 to 28
        // and 30 to 45, on alternating lines. A dark row is dotted: kDark with a black pixel
        // beside it on its first line. A mix ends as '?', which no expected string contains, so a
        // half-drawn row fails the test.
        const bool same = Pixel(im, 28, RowY(i) + 1) == c && Pixel(im, 30, RowY(i)) == c && Pixel(im, 45, RowY(i) + 1) == c;
        if (same && c == kRed)
            art += 'R';
        else if (same && c == kYellow)
            art += 'Y';
        else if (same && c == kGreen)
            art += 'G';
        else if (c == kDark && Pixel(im, 14, RowY(i)) == *wxBLACK && Pixel(im, 14, RowY(i) + 1) == kDark)
            art += '.';
        else
            art += '?';
    }
    return art;
}

// Which of the three text colours the strip under the segments (below row 0) holds: on
// black, the smoothed edges of a glyph are darker shades of its colour.
std::string TextColours(const wxImage& im)
{
    bool red = false, yellow = false, green = false;
    // Row 0 covers y 63 and 64 of the 88 high bar, so the last 23 lines, from y 65 on, hold no
    // segment whose colour could be taken for text.
    for (int y = im.GetHeight() - 23; y < im.GetHeight(); ++y)
        for (int x = 0; x < im.GetWidth(); ++x)
        {
            const wxColour c = Pixel(im, x, y);
            if (c.Blue() != 0 || (c.Red() == 0 && c.Green() == 0))
                continue;
            red = red || (c.Red() > 0 && c.Green() == 0);
            // Equal red and green counts as yellow at any brightness, so a smoothed edge such as
            // (90, 90, 0) is not taken for red or green.
            yellow = yellow || (c.Red() > 0 && c.Red() == c.Green());
            green = green || (c.Red() == 0 && c.Green() > 0);
        }
    return std::string(red ? "R" : "") + (yellow ? "Y" : "") + (green ? "G" : "");
}

class CRecordingMenuHost : public IStatusMenuHost
{
public:
    void ShowStatusPopupMenu(const wxPoint& screenPos, wxWindow* panel) override
    {
        positions.push_back(screenPos);
        panels.push_back(panel);
    }
    std::vector<wxPoint> positions;
    std::vector<wxWindow*> panels;
};
} // namespace

class CStatusCtrlTest : public CGraphTest
{
protected:
    CStatusCtrl* MakeBar() { return new CStatusCtrl(m_frame, wxPoint(0, 0), kBarSize); }
};

// Row i stands for 5i percent and takes its colour from that, while the text goes by the value
// itself. value / 5 + 1 rows are lit, at most 20, so 65 and 66 both light 14. At 66 the text is
// yellow, but the top lit row is number 13, worth 65, and still green; the first yellow row is
// number 14, worth 70. With the alarm at 50, the rows from number 10 on are red.
TEST_F(CStatusCtrlTest, ZoneAndTextColours)
{
    const struct
    {
        unsigned value;
        uint8_t warning, alarm;
        const char* rows;
        const char* text;
    } cases[] = {
        {0, 66, 90, "G...................", "G"},
        {65, 66, 90, "GGGGGGGGGGGGGG......", "G"},
        {66, 66, 90, "GGGGGGGGGGGGGG......", "Y"},
        {100, 66, 90, "GGGGGGGGGGGGGGYYYYRR", "R"},
        {89, 66, 90, "GGGGGGGGGGGGGGYYYY..", "Y"},
        {90, 66, 90, "GGGGGGGGGGGGGGYYYYR.", "R"},
        // the alarm below the warning: red from the alarm level up, never yellow
        {100, 80, 50, "GGGGGGGGGGRRRRRRRRRR", "R"},
        {60, 80, 50, "GGGGGGGGGGRRR.......", "R"},
        {45, 80, 50, "GGGGGGGGGG..........", "G"},
    };
    for (const auto& c : cases)
    {
        CStatusCtrl* bar = MakeBar();
        bar->OnMaximum(100);
        bar->OnWarningLevel(c.warning);
        bar->OnAlarmLevel(c.alarm);
        bar->OnValue(c.value);
        const wxImage im = Render(*bar, kBarSize);
        EXPECT_EQ(RowArt(im), c.rows) << c.value << " " << int(c.warning) << " " << int(c.alarm);
        EXPECT_EQ(TextColours(im), c.text) << c.value << " " << int(c.warning) << " " << int(c.alarm);
        if (c.value == 66 || (c.value == 60 && c.alarm == 50))
            SaveForViewing(im, "statusctrl-" + std::to_string(c.value), 4);
        EXPECT_EQ(bar->GetPercent(), c.value);
        bar->Destroy();
    }
}

TEST_F(CStatusCtrlTest, PercentOfTheMaximumNeverWraps)
{
    CStatusCtrl* bar = MakeBar();
    EXPECT_EQ(bar->GetWarningLevel(), 66);
    EXPECT_EQ(bar->GetAlarmLevel(), 90);
    EXPECT_EQ(bar->GetPercent(), 0);
    // The percentage is value * 100 / maximum, held at 100. A maximum of 0 counts as full, as it
    // cannot be divided by, and 3000 of 1000 must not become 300, which would wrap to 44 in a
    // uint8_t.
    const struct
    {
        unsigned maximum, value;
        uint8_t percent;
    } cases[] = {
        {0, 1, 100},       {200, 100, 50},     {1000, 3000, 100},
        // value * 100 wraps in 32 bits: 4294967295 * 100 mod 2^32 is 4294967196
        {4000000000u, 4000000000u, 100}, {4000000000u, 2000000000u, 50}, {4000000000u, 0xFFFFFFFFu, 100},
    };
    for (const auto& c : cases)
    {
        bar->OnMaximum(c.maximum);
        EXPECT_EQ(bar->GetMaximum(), c.maximum);
        bar->OnValue(c.value);
        EXPECT_EQ(bar->GetPercent(), c.percent) << c.maximum << " " << c.value;
    }
    // The direct setter needs the cap too, since 250 still fits into a uint8_t.
    bar->SetPercent(250);
    EXPECT_EQ(bar->GetPercent(), 100);
    const wxImage im = Render(*bar, kBarSize);
    EXPECT_EQ(RowArt(im), "GGGGGGGGGGGGGGYYYYRR");
    // too low for a row: only the text
    const wxImage low = Render(*bar, wxSize(60, 30));
    EXPECT_EQ(TextColours(low), "R");
    EXPECT_EQ(Pixel(low, 13, 4), *wxBLACK);
}

TEST_F(CStatusCtrlTest, HistoryPercentagesAndNarrowing)
{
    CGraphCtrl* history = new CGraphCtrl(m_frame, wxPoint(0, 0), wxSize(100, 60));
    // Sampling is off in a new control and has started once the first value is in.
    EXPECT_FALSE(history->IsSampling());
    history->OnMaximum(0);
    history->OnValue(1);
    EXPECT_EQ(history->GetPercent(), 100);
    EXPECT_TRUE(history->IsSampling());
    history->OnMaximum(200);
    history->OnValue(100);
    EXPECT_EQ(history->GetPercent(), 50);
    history->OnValue(600);
    EXPECT_EQ(history->GetPercent(), 100);
    history->OnMaximum(4000000000u);
    history->OnValue(4000000000u);
    EXPECT_EQ(history->GetPercent(), 100);

    int width = 10;
    history->SetWidthSource([&] { return width; });
    for (int i = 0; i < 30; ++i)
    {
        history->SetPercent(static_cast<uint8_t>(i));
        history->Sample();
    }
    // one entry more than the width, the newest last
    ASSERT_EQ(history->GetHistory().size(), 11u);
    EXPECT_EQ(history->GetHistory().back(), 29);
    EXPECT_EQ(history->GetHistory().front(), 19);
    // narrower: one old entry less per second until it fits
    width = 5;
    // A Sample over the limit adds one entry and drops two: 11 becomes 10, then 9, 8, 7 and 6,
    // which is 5 + 1. From there on it adds one and drops one.
    history->Sample();
    EXPECT_EQ(history->GetHistory().size(), 10u);
    for (int i = 0; i < 10; ++i)
        history->Sample();
    EXPECT_EQ(history->GetHistory().size(), 6u);
    history->Sample();
    EXPECT_EQ(history->GetHistory().size(), 6u);
}

TEST_F(CStatusCtrlTest, HistoryDrawsTheCurveOnTheGrid)
{
    CGraphCtrl* history = new CGraphCtrl(m_frame, wxPoint(0, 0), wxSize(120, 62));
    history->SetWidthSource([] { return 120; });
    // Half the samples at 0 and half at 50 leave a step in the curve. At one pixel per entry the
    // 40 entries take x 80 to 119, the zeros up to 99. The probe at x 70 lies left of the oldest
    // entry and must stay black.
    for (int i = 0; i < 40; ++i)
    {
        history->SetPercent(i < 20 ? 0 : 50);
        history->Sample();
    }
    const wxImage im = Render(*history, wxSize(120, 62));
    SaveForViewing(im, "graphctrl", 4);
    EXPECT_EQ(Pixel(im, 0, 5), kDark);
    EXPECT_EQ(Pixel(im, 5, 12), kDark);
    EXPECT_EQ(Pixel(im, 5, 5), *wxBLACK);
    // 40 entries end at the right edge: 0 % on the bottom row, then 50 % at mid height
    EXPECT_EQ(Pixel(im, 85, 61), kGreen);
    EXPECT_EQ(Pixel(im, 110, 30), kGreen);
    EXPECT_EQ(Pixel(im, 70, 61), *wxBLACK);
}

TEST_F(CStatusCtrlTest, PanelForwardsToBarAndHistory)
{
    CStatusPanel* panel = new CStatusPanel(m_frame, wxS("NAT"), wxSize(500, 100));
    EXPECT_EQ(panel->GetBar()->GetParent(), panel);
    panel->OnMaximum(400);
    panel->OnWarningLevel(50);
    panel->OnAlarmLevel(70);
    // 300 of 400 has to come out as 75 in both children, so each of them must have been given the
    // maximum as well.
    panel->OnValue(300);
    EXPECT_EQ(panel->GetMaximum(), 400u);
    EXPECT_EQ(panel->GetBar()->GetPercent(), 75);
    EXPECT_EQ(panel->GetHistory()->GetPercent(), 75);
    EXPECT_EQ(panel->GetHistory()->GetMaximum(), 400u);
    EXPECT_EQ(panel->GetBar()->GetWarningLevel(), 50);
    EXPECT_EQ(panel->GetBar()->GetAlarmLevel(), 70);
    // the history box is titled with the title and "History"
    bool titled = false;
    for (wxWindow* child : panel->GetChildren())
        titled = titled || child->GetLabel() == wxS("NAT History");
    EXPECT_TRUE(titled);
}

TEST_F(CStatusCtrlTest, RightClickOnTheBarAsksForThePanelsMenu)
{
    CRecordingMenuHost host;
    CStatusPanel* panel = new CStatusPanel(m_frame, wxS("Memory"), wxSize(500, 100));
    // The host is set on the bar, yet it is told the panel below: the bar names its panel as the
    // window the menu is for.
    panel->GetBar()->SetMenuHost(&host);
    m_frame->SetClientSize(520, 120);
    m_frame->Layout();
    ASSERT_TRUE(guitest::ShowAndSettle(m_frame));
    panel->OnMaximum(100);
    panel->OnValue(70);
    for (int i = 0; i < 150; ++i)
    {
        panel->GetHistory()->SetPercent(static_cast<uint8_t>(40 + i % 30));
        panel->GetHistory()->Sample();
    }
    const wxRect bar = panel->GetBar()->GetScreenRect();
    ASSERT_GT(bar.width, 20);
    // the bar and the history side by side, the history the wider
    const wxRect history = panel->GetHistory()->GetScreenRect();
    EXPECT_GT(history.x, bar.GetRight());
    EXPECT_GT(history.width, bar.width);
    guitest::ProcessEvents();
    SaveForViewing(guitest::GrabScreen(panel->GetScreenRect()), "statuspanel", 2);
    const wxPoint centre(bar.x + bar.width / 2, bar.y + bar.height / 2);
    wxUIActionSimulator sim;
    sim.MouseMove(centre);
    sim.MouseClick(wxMOUSE_BTN_RIGHT);
    // The simulated click arrives through the event queue, so the test waits for the host's record
    // before it checks that there is just one.
    ASSERT_TRUE(guitest::WaitFor([&] { return !host.panels.empty(); }));
    EXPECT_EQ(host.panels.size(), 1u);
    EXPECT_EQ(host.panels[0], panel);
    // The position is in screen coordinates, with one pixel of play for the simulated pointer.
    EXPECT_NEAR(host.positions[0].x, centre.x, 1);
    EXPECT_NEAR(host.positions[0].y, centre.y, 1);
}
