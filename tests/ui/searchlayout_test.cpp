// The search bar and the filter dialog as they are laid out, in English and Russian:
// no control overlaps another and no label is cut. With $VELMORA_UI_SHOTS set, the
// pictures are saved there.

#include "mainwndtestutil.h"
#include "searchtestutil.h"

#include <wx/aui/auibook.h>

#include <wx/intl.h>
#include <wx/log.h>

#include <cstdlib>
#include <memory>

namespace
{
// Every pair of shown children of the window: "a overlaps b" for each overlap, and "x
// cut" for each one smaller than it needs to be.
std::vector<std::string> LayoutFaults(wxWindow* parent)
{
    // Hidden children may keep outdated rectangles, and top-level ones are placed in screen
    // coordinates, so neither can be compared with the rest.
    std::vector<wxWindow*> shown;
    for (wxWindow* w : parent->GetChildren())
        if (w->IsShown() && !w->IsTopLevel())
            shown.push_back(w);
    std::vector<std::string> faults;
    // The id tells apart controls whose label is empty or repeated.
    auto name = [](wxWindow* w) {
        return w->GetClassInfo()->GetClassName() + wxString(" '") + w->GetLabel() + "' " + std::to_string(w->GetId());
    };
    for (size_t i = 0; i < shown.size(); ++i)
    {
        // Starting at i + 1 reports a pair once. Controls that merely touch do not intersect:
        // columns 0 to 9 and 10 to 19 are fine.
        for (size_t j = i + 1; j < shown.size(); ++j)
            if (shown[i]->GetRect().Intersects(shown[j]->GetRect()))
                faults.push_back((name(shown[i]) + " overlaps " + name(shown[j])).ToStdString());
        const wxSize best = shown[i]->GetBestSize();
        const wxSize size = shown[i]->GetSize();
        if (size.x < best.x || size.y < best.y)
            faults.push_back((name(shown[i]) + " cut").ToStdString());
        // A third fault, "outside", is reported too. Child rectangles are relative to the parent's
        // client area, hence the origin at (0, 0).
        const wxRect inside(wxPoint(0, 0), parent->GetClientSize());
        if (!inside.Contains(shown[i]->GetRect()))
            faults.push_back((name(shown[i]) + " outside").ToStdString());
    }
    return faults;
}

// Does nothing when the variable is unset or empty. The picture is grabbed from the screen, so the
// window must already be shown; a failed save fails the test.
void SaveShot(wxWindow* window, const std::string& name)
{
    const char* dir = std::getenv("VELMORA_UI_SHOTS");
    if (dir && *dir)
    {
        EXPECT_TRUE(guitest::SaveScaledPng(guitest::GrabScreen(window->GetScreenRect()), 1,
                                           std::string(dir) + "/" + name + ".png"));
    }
}

// The parameter is true for Russian and false for English.
class SearchLayoutTest : public CSearchTest, public testing::WithParamInterface<bool>
{
protected:
    void SetUp() override
    {
        CSearchTest::SetUp();
        if (IsSkipped() || !GetParam())
            return;
        // Loaded before the test body makes the page, because labels take their translation when
        // they are created.
        m_locale = guitest::RussianLocale();
        ASSERT_TRUE(m_locale) << "catalog missing in " VELMORA_BUILD_DIR "/i18n";
    }
    void TearDown() override
    {
        // The base tears down first, so the catalog is still there for whatever it closes.
        CSearchTest::TearDown();
        m_locale.reset();
    }
    std::string Suffix() const { return GetParam() ? "-ru" : ""; }

    std::unique_ptr<wxLocale> m_locale;
};
} // namespace

TEST_P(SearchLayoutTest, BarAndListFit)
{
    // Column 2 is the port and each of the four rows has 80 there, so this filter matches them
    // all.
    StoreFilters(1, {MakeFilter("web", {CFilterRule(2, CFilterRule::RULE_EQUAL, "80")}, true)});
    MakePage({{{"tcp", "10.0.0.7", "80", "ESTABLISHED"}},
              {{"udp", "192.168.1.10", "80", "UNREPLIED"}},
              {{"tcp", "172.16.0.1", "80", "TIME_WAIT"}},
              {{"tcp", "192.168.1.20", "80", "ASSURED"}}});
    frame->SetSize(wxSize(900, 320));
    ASSERT_TRUE(guitest::ShowAndSettle(frame));
    page->Find("172.16", CSearchMatcher::ALL_COLUMNS, 0);
    page->GetList()->Update();
    // The condition can never hold, so this is a fixed pause of 200 ms for the layout to settle;
    // the result is ignored on purpose.
    guitest::WaitFor([] { return false; }, 200);
    // Comparing with an empty list makes a failure print the faults themselves.
    EXPECT_EQ(LayoutFaults(page->GetSearchPanel()), std::vector<std::string>());
    SaveShot(frame, "search-page" + Suffix());
}

TEST_P(SearchLayoutTest, FilterDialogFits)
{
    StoreFilters(1, {MakeFilter("web", {CFilterRule(1, CFilterRule::RULE_REGEXP, "^10\\."),
                                        CFilterRule(2, CFilterRule::RULE_EQUAL, "80")})});
    MakePage({});
    std::vector<std::string> faults;
    bool shown = false;
    // Stands in for the modal run of the dialog, which would otherwise block the test. The dialog
    // is measured while it is shown, and wxID_CANCEL then ends it without accepting changes.
    runDialog = [&](CFilterManager& dialog) {
        shown = guitest::ShowAndSettle(&dialog);
        faults = LayoutFaults(&dialog);
        SaveShot(&dialog, "filter-dialog" + Suffix());
        dialog.Hide();
        return wxID_CANCEL;
    };
    Click(Control<wxButton>(CSearchPanel::ID_FILTER));
    // An empty fault list would also result if the dialog had never opened, so that is checked
    // separately.
    EXPECT_TRUE(shown);
    EXPECT_EQ(faults, std::vector<std::string>());
}

namespace
{
class SearchLayoutInWindowTest : public CMainWndTest, public testing::WithParamInterface<bool>
{
protected:
    // The window goes while the catalog is still loaded.
    void TearDown() override
    {
        Close();
        m_locale.reset();
        CMainWndTest::TearDown();
    }
    std::unique_ptr<wxLocale> m_locale;
};

// Searches the window tree depth first and appends to found without clearing it. It does not
// descend into a panel once found.
void FindSearchPanels(wxWindow* parent, std::vector<CSearchPanel*>& found)
{
    for (wxWindow* w : parent->GetChildren())
    {
        if (CSearchPanel* panel = dynamic_cast<CSearchPanel*>(w))
            found.push_back(panel);
        else
            FindSearchPanels(w, found);
    }
}
} // namespace

// The list pages at the window's own size: every control of the bar inside it.
TEST_P(SearchLayoutInWindowTest, BarFitsEveryListPageOfTheWindow)
{
    if (GetParam())
    {
        // The catalog has to be in place before Make() builds the window and its labels.
        m_locale = guitest::RussianLocale();
        ASSERT_TRUE(m_locale);
    }
    g_routerCaps.router_name = "Linux";
    // The capabilities are set before CreateCapabilityTabs, which adds the pages that depend on
    // them.
    g_routerCaps.con_list = g_routerCaps.mac_filter = g_routerCaps.wireless = true;
    StoreConnection(wxS("192.168.1.1"), 23);
    Make();
    // (on the screen first: a started window is slow to settle in the sanitizer builds)
    ASSERT_TRUE(guitest::ShowAndSettle(frame.get()));
    frame->Start();
    frame->CreateCapabilityTabs();
    wxAuiNotebook* notebook = frame->GetNotebook();
    int checked = 0;
    for (size_t i = 0; i < notebook->GetPageCount(); ++i)
    {
        std::vector<CSearchPanel*> panels;
        FindSearchPanels(notebook->GetPage(i), panels);
        if (panels.empty())
            continue;
        // A notebook hides the pages that are not selected, so a page must be brought forward
        // before its sizes mean anything.
        notebook->SetSelection(i);
        guitest::WaitFor([] { return false; }, 200);
        for (CSearchPanel* panel : panels)
        {
            ++checked;
            const std::string page = notebook->GetPageText(i).utf8_string();
            EXPECT_EQ(LayoutFaults(panel), std::vector<std::string>()) << page;
            // LayoutFaults looks only inside the bar; this catches a bar that is itself wider than
            // its page.
            EXPECT_LE(panel->GetRect().GetRight(), panel->GetParent()->GetClientSize().x) << page;
        }
        SaveShot(frame.get(), "search-window-" + std::to_string(i) + (GetParam() ? "-ru" : ""));
    }
    // Without the count the loop would pass even if no page had a search bar.
    EXPECT_EQ(checked, 4) << "Connections, Access, SysLog and Wireless";
}

// The generator turns the flag into a readable test name, ending in /English or /Russian.
INSTANTIATE_TEST_SUITE_P(Languages, SearchLayoutInWindowTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& p) { return p.param ? "Russian" : "English"; });

INSTANTIATE_TEST_SUITE_P(Languages, SearchLayoutTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& p) { return p.param ? "Russian" : "English"; });
