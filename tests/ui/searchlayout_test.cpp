// The search bar and the filter dialog as they are laid out, in English and Russian:
// no control overlaps another and no label is cut. With $VELMORA_UI_SHOTS set, the
// pictures are saved there.

#include "searchtestutil.h"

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
    std::vector<wxWindow*> shown;
    for (wxWindow* w : parent->GetChildren())
        if (w->IsShown() && !w->IsTopLevel())
            shown.push_back(w);
    std::vector<std::string> faults;
    auto name = [](wxWindow* w) {
        return w->GetClassInfo()->GetClassName() + wxString(" '") + w->GetLabel() + "' " + std::to_string(w->GetId());
    };
    for (size_t i = 0; i < shown.size(); ++i)
    {
        for (size_t j = i + 1; j < shown.size(); ++j)
            if (shown[i]->GetRect().Intersects(shown[j]->GetRect()))
                faults.push_back((name(shown[i]) + " overlaps " + name(shown[j])).ToStdString());
        const wxSize best = shown[i]->GetBestSize();
        const wxSize size = shown[i]->GetSize();
        if (size.x < best.x || size.y < best.y)
            faults.push_back((name(shown[i]) + " cut").ToStdString());
        const wxRect inside(wxPoint(0, 0), parent->GetClientSize());
        if (!inside.Contains(shown[i]->GetRect()))
            faults.push_back((name(shown[i]) + " outside").ToStdString());
    }
    return faults;
}

void SaveShot(wxWindow* window, const std::string& name)
{
    const char* dir = std::getenv("VELMORA_UI_SHOTS");
    if (dir && *dir)
    {
        EXPECT_TRUE(guitest::SaveScaledPng(guitest::GrabScreen(window->GetScreenRect()), 1,
                                           std::string(dir) + "/" + name + ".png"));
    }
}

class SearchLayoutTest : public CSearchTest, public testing::WithParamInterface<bool>
{
protected:
    void SetUp() override
    {
        CSearchTest::SetUp();
        if (IsSkipped() || !GetParam())
            return;
        wxLogNull quiet;
        m_locale.reset(new wxLocale);
        m_locale->Init(wxLANGUAGE_RUSSIAN, wxLOCALE_DONT_LOAD_DEFAULT);
        wxLocale::AddCatalogLookupPathPrefix(wxS(VELMORA_BUILD_DIR "/i18n"));
        ASSERT_TRUE(m_locale->AddCatalog(wxS("velmora"))) << "catalog missing in " VELMORA_BUILD_DIR "/i18n";
    }
    void TearDown() override
    {
        CSearchTest::TearDown();
        m_locale.reset();
    }
    std::string Suffix() const { return GetParam() ? "-ru" : ""; }

    std::unique_ptr<wxLocale> m_locale;
};
} // namespace

TEST_P(SearchLayoutTest, BarAndListFit)
{
    StoreFilters(1, {MakeFilter("web", {CFilterRule(2, CFilterRule::RULE_EQUAL, "80")}, true)});
    MakePage({{{"tcp", "10.0.0.7", "80", "ESTABLISHED"}},
              {{"udp", "192.168.1.10", "80", "UNREPLIED"}},
              {{"tcp", "172.16.0.1", "80", "TIME_WAIT"}},
              {{"tcp", "192.168.1.20", "80", "ASSURED"}}});
    frame->SetSize(wxSize(900, 320));
    ASSERT_TRUE(guitest::ShowAndSettle(frame));
    page->Find("172.16", CSearchMatcher::ALL_COLUMNS, 0);
    page->GetList()->Update();
    guitest::WaitFor([] { return false; }, 200);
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
    runDialog = [&](CFilterManager& dialog) {
        shown = guitest::ShowAndSettle(&dialog);
        faults = LayoutFaults(&dialog);
        SaveShot(&dialog, "filter-dialog" + Suffix());
        dialog.Hide();
        return wxID_CANCEL;
    };
    Click(Control<wxButton>(CSearchPanel::ID_FILTER));
    EXPECT_TRUE(shown);
    EXPECT_EQ(faults, std::vector<std::string>());
}

INSTANTIATE_TEST_SUITE_P(Languages, SearchLayoutTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& p) { return p.param ? "Russian" : "English"; });
