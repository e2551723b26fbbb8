// The Scheduler options page: the week of the scheduled reboot from the settings and
// back, the switch that enables the grid, real clicks, and how it looks in English and
// Russian.

#include "dialogs/scheduleroptions.h"

#include "ui/schedulerctrl.h"
#include "optionspagetestutil.h"

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>

#include <memory>
#include <string>

namespace
{
// Drives the Scheduler options page from two sides: through a settings store, and through mouse
// clicks on the screen. The week travels as a string of 168 characters, one per hour at index day
// * 24 + hour with Sunday first, and LoadSettings and SaveSettings carry it between the store, the
// page and its grid. The fixture makes a fresh page before a test body runs, and results are read
// back from the page, from a reread store or from screen pixels. Clicks take effect through the
// event queue, so the tests wait for a state before they go on.
const wxColour kRed(250, 0, 0), kOff(51, 51, 51), kGrey(127, 127, 127);

// Cells are 18 pixels square, so an offset of 9 reaches the middle, clear of the black outline.
// Cell 30 is row 1, column 6: its corner is (138, 30) and its centre (147, 39), in the grid's own
// client coordinates.
wxPoint Centre(int cell)
{
    return CWeekGrid::CellRect(cell).GetPosition() + wxPoint(9, 9);
}

// m_page follows the page made last. A test that calls MakePage again must fetch the box and the
// grid anew through it, as pointers taken earlier belong to the previous page.
class CSchedulerOptionsTest : public COptionsPageTest
{
protected:
    void SetUp() override
    {
        COptionsPageTest::SetUp();
        // A skip in the base SetUp returns from that function alone, so it has to be checked here
        // before a page is built.
        if (IsSkipped())
            return;
        MakePage();
    }
    void MakePage() { m_page = MakeFittedPage<CSchedulerOptions>(); }
    // Near the left edge at half height, where the tick square is, so the click does not depend on
    // the length of the label.
    wxPoint BoxPoint() const
    {
        wxCheckBox* box = m_page->GetEnableBox();
        return wxPoint(8, box->GetSize().y / 2);
    }
    // Reads the colour really on the screen, unlike a Render into a bitmap. Pending painting is
    // flushed before the grab, and the picture covers just the grid, so Centre() indexes it
    // directly. A failed grab gives an invalid colour, which equals none of the expected ones.
    wxColour ScreenPixel(int cell)
    {
        CSchedulerCtrl* grid = m_page->GetGrid();
        grid->Update();
        guitest::ProcessEvents();
        const wxImage shot = guitest::GrabScreen(grid->GetScreenRect());
        return shot.IsOk() ? Pixel(shot, Centre(cell).x, Centre(cell).y) : wxColour();
    }

    CSchedulerOptions* m_page = nullptr;
};
} // namespace

TEST_F(CSchedulerOptionsTest, LoadsAndStoresTheRebootWeekThroughTheSettings)
{
    EXPECT_EQ(m_page->GetEnableBox()->GetId(), 15555);
    EXPECT_EQ(m_page->GetEnableBox()->GetLabel(), "Enable scheduled router reboot");
    EXPECT_EQ(m_page->GetGrid()->GetId(), 15556);
    EXPECT_EQ(m_page->GetGrid()->GetOnColour(), kRed);
    EXPECT_EQ(m_page->GetName(), "panel");
    EXPECT_EQ(m_page->GetSchedule(), std::string(168, '0'));

    // Sunday 00:00, Monday 06:00 and Saturday 23:00: both ends of the string and one hour inside.
    std::string marked(168, '0');
    marked[0] = marked[30] = marked[167] = '1';
    // Characters other than '1' count as clear and are saved as '0', so this text comes back as a
    // single set hour, Sunday 05:00.
    std::string odd(168, 'x');
    odd[5] = '1';
    const std::string none(168, '0');
    const struct
    {
        const char* name;
        bool stored; // false: no "sched_reboot" at all
        std::string text;
        bool enabled;
        // The week expected after loading and again after saving. A text of the wrong length is
        // dropped as a whole, neither padded nor cut: 167 or 169 ones give an empty week.
        std::string shown;
    } cases[] = {
        {"three hours", true, marked, true, marked},
        {"every hour", true, std::string(168, '1'), false, std::string(168, '1')},
        {"167 characters", true, std::string(167, '1'), true, none},
        {"169 characters", true, std::string(169, '1'), false, none},
        {"only '1' is on", true, odd, true, std::string(5, '0') + "1" + std::string(162, '0')},
        {"nothing stored", false, std::string(), false, none},
    };
    for (const auto& c : cases)
    {
        // the page shown before keeps nothing: every hour set
        m_page->SetSchedule(std::string(168, '1'));
        // The switch starts opposite to the expected state, so a load that leaves it alone is
        // noticed.
        m_page->SetRebootEnabled(!c.enabled);
        if (c.stored)
            m_store.SetStringA("sched_reboot", c.text);
        else
            m_store.SetStringA("sched_reboot", std::string());
        m_store.SetBool("sched_reboot_enbl", c.enabled);

        m_page->LoadSettings(m_store);
        EXPECT_EQ(m_page->IsRebootEnabled(), c.enabled) << c.name;
        EXPECT_EQ(m_page->GetSchedule(), c.shown) << c.name;
        // The page's string and the flags inside the grid have to agree; the samples include both
        // ends of the week.
        for (int cell : {0, 5, 30, 167})
            EXPECT_EQ(m_page->GetGrid()->GetGrid().IsOn(cell), c.shown[static_cast<size_t>(cell)] == '1')
                << c.name << " " << cell;

        // the next OK stores what the page shows
        m_page->SaveSettings(m_store);
        const std::unique_ptr<CPropertyStorage> again = Reread();
        EXPECT_EQ(again->GetSchedReboot(), c.shown) << c.name;
        // The default passed is the opposite of the expected value, so a key that was never
        // written fails the check.
        EXPECT_EQ(again->GetBool("sched_reboot_enbl", !c.enabled), c.enabled) << c.name;
    }
}

TEST_F(CSchedulerOptionsTest, RealClicksOnTheSwitchAndTheGrid)
{
    m_page->LoadSettings(m_store);
    ASSERT_TRUE(guitest::ShowAndSettle(m_frame));
    CSchedulerCtrl* grid = m_page->GetGrid();
    // The later clicks rely on the grid's enabled state, so it is awaited rather than assumed.
    ASSERT_TRUE(guitest::WaitFor([&] { return !grid->IsEnabled(); }));
    // switched off: grey and deaf, the click changes nothing
    Click(grid, Centre(0));
    EXPECT_EQ(m_page->GetSchedule(), std::string(168, '0'));
    EXPECT_EQ(ScreenPixel(0), kGrey);

    Click(m_page->GetEnableBox(), BoxPoint());
    // Both conditions matter: a click sent before the grid is enabled would be ignored.
    ASSERT_TRUE(guitest::WaitFor([&] { return m_page->IsRebootEnabled() && grid->IsEnabled(); }));
    // Sunday 00:00 and Saturday 23:00
    Click(grid, Centre(0));
    Click(grid, Centre(167));
    const std::string both = "1" + std::string(166, '0') + "1";
    ASSERT_TRUE(guitest::WaitFor([&] { return m_page->GetSchedule() == both; })) << m_page->GetSchedule();
    // off the grid, so no cell is lit
    wxUIActionSimulator sim;
    // A hovered cell is painted in its lit colour, which would spoil the pixel comparisons below.
    sim.MouseMove(m_frame->GetScreenRect().GetBottomRight() + wxPoint(30, 30));
    ASSERT_TRUE(guitest::WaitFor([&] { return grid->GetGrid().GetHoverCell() < 0; }));
    EXPECT_EQ(ScreenPixel(0), kRed);
    EXPECT_EQ(ScreenPixel(167), kRed);
    EXPECT_EQ(ScreenPixel(1), kOff);
    m_page->SaveSettings(m_store);
    EXPECT_EQ(Reread()->GetSchedReboot(), both);
    EXPECT_TRUE(Reread()->GetBool("sched_reboot_enbl", false));

    // switched off again: the hours stay and are still saved
    Click(m_page->GetEnableBox(), BoxPoint());
    // Turning the switch off disables the grid without touching its flags, and saving writes the
    // week whatever the switch says.
    ASSERT_TRUE(guitest::WaitFor([&] { return !m_page->IsRebootEnabled() && !grid->IsEnabled(); }));
    m_page->SaveSettings(m_store);
    EXPECT_EQ(Reread()->GetSchedReboot(), both);
    EXPECT_FALSE(Reread()->GetBool("sched_reboot_enbl", true));
}

TEST_F(CSchedulerOptionsTest, EnglishAndRussianTextsFit)
{
    wxLogNull quiet;
    for (const char* language : {"en", "ru"})
    {
        if (std::string(language) == "ru")
        {
            // Labels are translated when the controls are created, so the language changes first
            // and the page is built again afterwards.
            UseRussian();
            MakePage();
            EXPECT_EQ(m_page->GetEnableBox()->GetLabel().utf8_string(),
                      wxGetTranslation("Enable scheduled router reboot").utf8_string());
            // Without a loaded catalog wxGetTranslation returns its argument and the comparison
            // above would still hold; this one proves that a translation was found.
            EXPECT_NE(m_page->GetEnableBox()->GetLabel(), "Enable scheduled router reboot");
        }
        std::string week(168, '0');
        for (int i = 0; i < 168; i += 5)
            week[static_cast<size_t>(i)] = '1';
        m_page->SetSchedule(week);
        m_page->SetRebootEnabled(true);
        ASSERT_TRUE(guitest::ShowAndSettle(m_frame));
        CSchedulerCtrl* grid = m_page->GetGrid();
        ASSERT_TRUE(guitest::WaitFor([&] { return grid->IsEnabled(); }));
        // the whole switch label shows
        wxCheckBox* box = m_page->GetEnableBox();
        EXPECT_GE(box->GetSize().x, box->GetBestSize().x) << language;
        EXPECT_FALSE(box->GetRect().Intersects(grid->GetRect())) << language;

        // the longest day names hovered: the caption ends before the legend
        wxUIActionSimulator sim;
        // Wednesday 23:00 is cell 3 * 24 + 23 = 95 in English; in Russian it is Sunday 23:00, cell
        // 23.
        sim.MouseMove(grid->ClientToScreen(Centre(std::string(language) == "ru" ? 23 : 3 * 24 + 23)));
        ASSERT_TRUE(guitest::WaitFor([&] { return grid->GetGrid().GetHoverCell() >= 0; }));
        grid->Update();
        guitest::ProcessEvents();
        SaveForViewing(guitest::GrabScreen(m_frame->GetScreenRect()), std::string("scheduleroptions-") + language, 2);
        const GraphTexts& texts = grid->GetDrawnTexts();
        ExpectTextsInside(texts, grid->GetSize());
        for (size_t i = 0; i < texts.size(); ++i)
            for (size_t j = i + 1; j < texts.size(); ++j)
                EXPECT_FALSE(texts[i].rect.Intersects(texts[j].rect))
                    << language << ": " << texts[i].text.utf8_string() << " and " << texts[j].text.utf8_string();
        for (int day = 0; day < 7; ++day)
        {
            // Hover is set directly with the button up, so no hour is toggled. Render then refills
            // the drawn texts that the checks below read.
            grid->GetGrid().OnMotion(Centre(day * 24 + 23), false);
            wxBitmap bitmap(grid->GetSize(), 24);
            {
                wxMemoryDC dc(bitmap);
                grid->Render(dc, grid->GetSize());
            }
            const CGraphText* caption = FindText(grid->GetDrawnTexts(), CWeekGrid::CaptionText(day * 24 + 23));
            ASSERT_NE(caption, nullptr) << language << " " << day;
            // The caption starts at x = 30, which leaves it 180 pixels, columns 30 to 209.
            EXPECT_LT(caption->rect.GetRight(), 210) << caption->text.utf8_string();
            // the day labels end before the grid
            for (const CGraphText& t : grid->GetDrawnTexts())
            {
                // The grid's seven rows span y = 12 to 137, so this picks the day labels and
                // leaves out the hour labels above and the caption and legend below.
                if (t.rect.y > 12 && t.rect.y < 138)
                {
                    EXPECT_LT(t.rect.GetRight(), 30) << t.text.utf8_string();
                }
            }
        }
        if (std::string(language) == "ru")
        {
            EXPECT_NE(FindText(grid->GetDrawnTexts(), wxString::FromUTF8("Вс")), nullptr);
            EXPECT_EQ(CWeekGrid::CaptionText(1).utf8_string(), "Воскресенье, 01-01:59");
        }
    }
}
