// The week grid: its cells and hit test, what presses and drags do to the flags, the
// hover caption, the painted cells, labels and legend, and real clicks and drags.

#include "ui/schedulerctrl.h"

#include "graphtestutil.h"

#include <gtest/gtest.h>

#include <wx/uiaction.h>

#include <string>
#include <vector>

namespace
{
const wxColour kGreen(51, 204, 51), kGreenLit(101, 254, 101), kOff(51, 51, 51), kOffLit(101, 101, 101);
const wxColour kGrey(127, 127, 127);
const wxSize kGridSize(CWeekGrid::kWidth, CWeekGrid::kHeight);

wxPoint Centre(int cell)
{
    return CWeekGrid::CellRect(cell).GetPosition() + wxPoint(9, 9);
}

// '1' for a set hour, '0' for a clear one, Sunday 00:00 first.
std::string Text(const CWeekGrid::Week& week)
{
    std::string text;
    for (size_t i = 0; i < week.size(); ++i)
        text += week[i] ? '1' : '0';
    return text;
}

std::string WeekWith(const std::vector<int>& cells)
{
    std::string text(CMACEntry::HOURS, '0');
    for (int c : cells)
        text[static_cast<size_t>(c)] = '1';
    return text;
}

// No two texts overlap and every one lies inside the control.
void ExpectTextsApart(const GraphTexts& texts, const wxSize& size)
{
    ExpectTextsInside(texts, size);
    for (size_t i = 0; i < texts.size(); ++i)
        for (size_t j = i + 1; j < texts.size(); ++j)
            EXPECT_FALSE(texts[i].rect.Intersects(texts[j].rect))
                << texts[i].text.utf8_string() << " and " << texts[j].text.utf8_string();
}
} // namespace

TEST(WeekGrid, CellsAndHitTest)
{
    EXPECT_EQ(CWeekGrid::GridRect(), wxRect(30, 12, 432, 126));
    EXPECT_EQ(CWeekGrid::CellRect(0), wxRect(30, 12, 18, 18));
    EXPECT_EQ(CWeekGrid::CellRect(29), wxRect(30 + 5 * 18, 12 + 18, 18, 18));
    EXPECT_EQ(CWeekGrid::CellRect(167), wxRect(444, 120, 18, 18));
    const struct
    {
        wxPoint point;
        int cell;
    } cases[] = {
        {{30, 12}, 0},   {{47, 29}, 0},    {{48, 12}, 1},    {{29, 12}, -1},  {{30, 11}, -1},
        {{461, 137}, 167}, {{462, 137}, -1}, {{461, 138}, -1}, {{120, 30}, 29}, {{0, 0}, -1},
        {{-5, 20}, -1},  {{444, 120}, 167}, {{443, 119}, 142},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CWeekGrid::HitTest(c.point), c.cell) << c.point.x << "," << c.point.y;
}

TEST(WeekGrid, PressesAndDragsToggleTheCellsEntered)
{
    CWeekGrid::Week week;
    CWeekGrid grid(&week);
    EXPECT_EQ(grid.GetHoverCell(), -1);
    EXPECT_EQ(grid.GetLastToggled(), -1);

    // a press toggles once and forgets the position: unlit, no caption
    grid.OnLeftDown(Centre(29));
    EXPECT_EQ(Text(week), WeekWith({29}));
    EXPECT_EQ(grid.GetLastToggled(), 29);
    EXPECT_EQ(grid.GetHoverCell(), -1);
    // moving inside the cell toggled last does nothing but light it
    grid.OnMotion(Centre(29) + wxPoint(4, 2), true);
    EXPECT_EQ(Text(week), WeekWith({29}));
    EXPECT_EQ(grid.GetHoverCell(), 29);
    // every cell entered is toggled, an earlier one again
    grid.OnMotion(Centre(30), true);
    EXPECT_EQ(Text(week), WeekWith({29, 30}));
    grid.OnMotion(Centre(29), true);
    EXPECT_EQ(Text(week), WeekWith({30}));
    // off the grid and back into the cell toggled last: not again
    grid.OnMotion(wxPoint(120, 5), true);
    grid.OnMotion(Centre(29), true);
    EXPECT_EQ(Text(week), WeekWith({30}));
    // without the button: lit, nothing toggled
    grid.OnMotion(Centre(31), false);
    EXPECT_FALSE(grid.IsPressed());
    EXPECT_EQ(grid.GetHoverCell(), 31);
    EXPECT_EQ(Text(week), WeekWith({30}));
    // pressing again on a cell toggles it back
    grid.OnLeftDown(Centre(30));
    EXPECT_EQ(Text(week), WeekWith({}));
    grid.OnLeftDown(Centre(30));
    EXPECT_EQ(Text(week), WeekWith({30}));
    // presses and drags outside the cells change nothing
    grid.OnLeftDown(wxPoint(5, 5));
    grid.OnMotion(wxPoint(240, 150), true);
    EXPECT_EQ(Text(week), WeekWith({30}));
    grid.OnMotion(Centre(167), false);
    EXPECT_EQ(grid.GetHoverCell(), 167);
    grid.OnLeave();
    EXPECT_EQ(grid.GetHoverCell(), -1);

    CWeekGrid none(nullptr);
    none.OnLeftDown(Centre(3));
    EXPECT_FALSE(none.IsOn(3));
}

TEST(WeekGrid, CaptionsAndLitColours)
{
    CFixedLocale locale;
    EXPECT_EQ(CWeekGrid::CaptionText(29), "Monday, 05-05:59");
    EXPECT_EQ(CWeekGrid::CaptionText(0), "Sunday, 00-00:59");
    EXPECT_EQ(CWeekGrid::CaptionText(167), "Saturday, 23-23:59");
    EXPECT_EQ(CWeekGrid::CaptionText(-1), "");
    EXPECT_EQ(CWeekGrid::CaptionText(168), "");
    const struct
    {
        wxColour colour, lit;
    } cases[] = {
        {{250, 0, 0}, {44, 50, 50}},
        {kGreen, kGreenLit},
        {kOff, kOffLit},
        {kGrey, {177, 177, 177}},
        {{205, 206, 255}, {255, 0, 49}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CWeekGrid::LitColour(c.colour), c.lit) << c.colour.GetAsString().ToStdString();
}

class CSchedulerCtrlTest : public CGraphTest
{
protected:
    CSchedulerCtrl* MakeGrid()
    {
        // on a panel, so the frame does not stretch the control over its client area
        auto* ctrl = new CSchedulerCtrl(new wxPanel(m_frame), wxID_ANY, &m_week);
        ctrl->SetPosition(wxPoint(10, 10));
        return ctrl;
    }
    CWeekGrid::Week m_week;
};

TEST_F(CSchedulerCtrlTest, PaintsCellsLabelsCaptionAndLegend)
{
    CSchedulerCtrl* ctrl = MakeGrid();
    EXPECT_EQ(ctrl->GetSize(), kGridSize);
    EXPECT_EQ(ctrl->GetName(), "panel");
    EXPECT_EQ(ctrl->GetOnColour(), kGreen);
    m_week.set(0);
    m_week.set(29);
    m_week.set(167);
    ctrl->GetGrid().OnMotion(Centre(30), false);
    wxImage im = Render(*ctrl, kGridSize);
    SaveForViewing(im, "schedulerctrl", 2);
    EXPECT_EQ(Pixel(im, 39, 21), kGreen);
    EXPECT_EQ(Pixel(im, 57, 21), kOff);
    EXPECT_EQ(Pixel(im, Centre(167).x, Centre(167).y), kGreen);
    EXPECT_EQ(Pixel(im, Centre(30).x, Centre(30).y), kOffLit);
    // outlined in black
    EXPECT_EQ(Pixel(im, 40, 12), *wxBLACK);
    EXPECT_EQ(Pixel(im, 47, 20), *wxBLACK);
    EXPECT_EQ(Pixel(im, 461, 130), *wxBLACK);
    // the legend's squares
    EXPECT_EQ(Pixel(im, 219, 152), kGreen);
    EXPECT_EQ(Pixel(im, 309, 152), kOff);

    const GraphTexts& texts = ctrl->GetDrawnTexts();
    ExpectTextsApart(texts, kGridSize);
    for (const char* t : {"Sun", "Sat", "0", "12", "24", "Monday, 06-06:59", "Enabled", "Disabled"})
        EXPECT_NE(FindText(texts, wxString::FromUTF8(t)), nullptr) << t;
    EXPECT_EQ(FindText(texts, wxS("Monday, 06-06:59"))->rect.GetPosition(), wxPoint(30, 143));
    EXPECT_EQ(texts.size(), 7u + 25u + 3u);

    // every caption ends before the legend
    for (int day = 0; day < 7; ++day)
    {
        ctrl->GetGrid().OnMotion(Centre(day * 24 + 23), false);
        Render(*ctrl, kGridSize);
        const CGraphText* caption = FindText(ctrl->GetDrawnTexts(), CWeekGrid::CaptionText(day * 24 + 23));
        ASSERT_NE(caption, nullptr) << day;
        EXPECT_LT(caption->rect.GetRight(), 210) << caption->text.utf8_string();
    }

    // a lit set hour; the on colour of the user
    ctrl->GetGrid().OnMotion(Centre(29), false);
    im = Render(*ctrl, kGridSize);
    EXPECT_EQ(Pixel(im, Centre(29).x, Centre(29).y), kGreenLit);
    ctrl->SetOnColour(wxColour(250, 0, 0));
    im = Render(*ctrl, kGridSize);
    EXPECT_EQ(Pixel(im, Centre(29).x, Centre(29).y), wxColour(44, 50, 50));
    EXPECT_EQ(Pixel(im, 39, 21), wxColour(250, 0, 0));

    // disabled: grey cells, the legend keeps the configured colour, no caption
    EXPECT_TRUE(ctrl->Enable(false));
    EXPECT_FALSE(ctrl->Enable(false));
    im = Render(*ctrl, kGridSize);
    SaveForViewing(im, "schedulerctrl-disabled", 2);
    EXPECT_EQ(Pixel(im, 39, 21), kGrey);
    EXPECT_EQ(Pixel(im, 57, 21), kGrey);
    EXPECT_EQ(Pixel(im, 219, 152), wxColour(250, 0, 0));
    EXPECT_EQ(Pixel(im, 309, 152), kGrey);
    EXPECT_EQ(ctrl->GetDrawnTexts().size(), 7u + 25u + 2u);
}

TEST_F(CSchedulerCtrlTest, RealClicksAndDragsToggleTheCellsUnderTheMouse)
{
    CSchedulerCtrl* ctrl = MakeGrid();
    m_frame->SetPosition(wxPoint(60, 60));
    ASSERT_TRUE(guitest::ShowAndSettle(m_frame));
    const auto screen = [&](int cell) { return ctrl->ClientToScreen(Centre(cell)); };
    const auto outside = [&] { return ctrl->ClientToScreen(wxPoint(0, CWeekGrid::kHeight + 40)); };
    wxUIActionSimulator sim;
    const auto moveTo = [&](const wxPoint& p) {
        sim.MouseMove(p);
        guitest::ProcessEvents();
    };
    const auto dragAlong = [&](int from, int to) {
        // in steps of 6 pixels along a row, so every cell on the way sees the mouse
        const wxPoint a = screen(from), b = screen(to);
        const int step = b.x > a.x ? 6 : -6;
        for (int x = a.x; step > 0 ? x <= b.x : x >= b.x; x += step)
            moveTo(wxPoint(x, a.y));
        moveTo(b);
    };
    const auto settledText = [&](const std::string& want) {
        return guitest::WaitFor([&] { return Text(m_week) == want; }, 3000);
    };

    // Monday 05:00: a click sets it, another clears it
    moveTo(screen(29));
    sim.MouseClick();
    EXPECT_TRUE(settledText(WeekWith({29}))) << Text(m_week);
    sim.MouseClick();
    EXPECT_TRUE(settledText(WeekWith({}))) << Text(m_week);

    // a drag over Sunday 00:00 to 05:00 sets the six hours
    moveTo(screen(0));
    sim.MouseDown();
    guitest::ProcessEvents();
    dragAlong(0, 5);
    sim.MouseUp();
    EXPECT_TRUE(settledText(WeekWith({0, 1, 2, 3, 4, 5}))) << Text(m_week);

    // back from 05:00 to 03:00 and on to 04:00: 04:00 is toggled twice
    moveTo(screen(5));
    sim.MouseDown();
    guitest::ProcessEvents();
    dragAlong(5, 3);
    dragAlong(3, 4);
    sim.MouseUp();
    EXPECT_TRUE(settledText(WeekWith({0, 1, 2, 4}))) << Text(m_week);

    moveTo(outside());
    ASSERT_TRUE(guitest::WaitFor([&] { return ctrl->GetGrid().GetHoverCell() < 0; }));
    ctrl->Update();
    const wxImage shot = guitest::GrabScreen(ctrl->GetScreenRect());
    SaveForViewing(shot, "schedulerctrl-clicked", 2);
    ASSERT_TRUE(shot.IsOk());
    for (int cell : {0, 1, 2, 4})
        EXPECT_EQ(Pixel(shot, Centre(cell).x, Centre(cell).y), kGreen) << cell;
    for (int cell : {3, 5, 6, 29})
        EXPECT_EQ(Pixel(shot, Centre(cell).x, Centre(cell).y), kOff) << cell;

    // hovering lights the cell and shows its caption
    moveTo(screen(29));
    ASSERT_TRUE(guitest::WaitFor([&] { return ctrl->GetGrid().GetHoverCell() == 29; }));
    ctrl->Update();
    guitest::ProcessEvents();
    const wxImage hover = guitest::GrabScreen(ctrl->GetScreenRect());
    EXPECT_EQ(Pixel(hover, Centre(29).x, Centre(29).y), kOffLit);

    // a disabled grid does not react
    ctrl->Enable(false);
    moveTo(screen(10));
    sim.MouseClick();
    guitest::ProcessEvents();
    moveTo(outside());
    EXPECT_EQ(Text(m_week), WeekWith({0, 1, 2, 4}));
}
