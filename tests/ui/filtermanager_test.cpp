// Filters on the test page: the rules applied to its rows, picking a filter in the bar,
// and the "Filter configuration" dialog (answered in code, and once driven by the mouse
// in its own modal loop), with the set stored through the settings store.

#include "searchtestutil.h"

#include "mainwndtestutil.h"
#include "peers/testutil.h"

#include "core/localpc.h"

#include <wx/timer.h>
#include <wx/uiaction.h>

#include <memory>

namespace
{
// Short names to keep the rule tables readable. The strings made by Rules() show the same codes as
// numbers, for example 3 for EQ, 4 for NE and 0 for ANY.
enum
{
    ANY = CFilterRule::RULE_ANY,
    GT = CFilterRule::RULE_GREATER,
    EQ = CFilterRule::RULE_EQUAL,
    NE = CFilterRule::RULE_NOT_EQUAL,
    RE = CFilterRule::RULE_REGEXP
};

// Five rows of protocol, address, port and state, which are columns 0 to 3 in the rules. The empty
// state in the fourth row and the empty port in the last are there on purpose, to test rules
// against missing text.
std::vector<CTestRow> FilterRows()
{
    return {{{"tcp", "10.0.0.7", "9", "ESTABLISHED"}},
            {{"udp", "10.0.0.12", "1000", "UNREPLIED"}},
            {{"tcp", "192.168.1.20", "100", "TIME_WAIT"}},
            {{"icmp", "172.16.0.1", "80", ""}},
            {{"tcp", "10.0.1.7", "", "ESTABLISHED"}}};
}

class FilterTest : public CSearchTest
{
protected:
    wxComboBox* FilterCombo() const { return Control<wxComboBox>(CSearchPanel::ID_FILTER_SELECT); }
    // Opens the dialog through the bar's button; body acts on it and gives its result.
    void RunDialog(std::function<int(CFilterManager&)> body)
    {
        // The button click returns only after the dialog has ended, so body has run by then. It is
        // cleared because it usually holds references to the caller's locals.
        runDialog = std::move(body);
        Click(Control<wxButton>(CSearchPanel::ID_FILTER));
        runDialog = nullptr;
    }
};

// The dialog's state for tests: its name combo and one row's controls.
struct DialogView
{
    explicit DialogView(CFilterManager& d) : dialog(d) {}
    wxComboBox* Name() const { return Ctl<wxComboBox>(CFilterManager::ID_FILTER_NAME); }
    wxButton* Remove() const { return Ctl<wxButton>(CFilterManager::ID_FILTER_REMOVE); }
    wxButton* Add() const { return Ctl<wxButton>(CFilterManager::ID_FILTER_ADD); }
    // The controls of a row have consecutive ids, so the row number is added to the id of the
    // first one.
    wxComboBox* Rule(int row) const { return Ctl<wxComboBox>(CFilterManager::ID_RULE_FIRST + row); }
    wxTextCtrl* Value(int row) const { return Ctl<wxTextCtrl>(CFilterManager::ID_VALUE_FIRST + row); }
    template <class W>
    W* Ctl(int id) const
    {
        // The search is limited to this dialog, so equal ids in other windows don't matter. The
        // result is null when the control is missing or of another class, and the helpers below
        // use it without checking.
        return dynamic_cast<W*>(wxWindow::FindWindowById(id, &dialog));
    }
    // "rule|value|rule enabled|value enabled" for each row.
    std::vector<std::string> Rows() const
    {
        std::vector<std::string> out;
        for (int r = 0; r < dialog.GetRuleRowCount(); ++r)
            out.push_back(Rule(r)->GetStringSelection().ToStdString() + "|" + Value(r)->GetValue().ToStdString() + "|" +
                          (Rule(r)->IsEnabled() ? "on" : "off") + "|" + (Value(r)->IsEnabled() ? "on" : "off"));
        return out;
    }
    void SetRule(int row, const wxString& text)
    {
        // Setting a selection from code sends no event, so the event is sent by hand; without it
        // the dialog would not learn of the change. The text has to match an entry exactly,
        // capitals included.
        wxComboBox* c = Rule(row);
        c->SetSelection(c->FindString(text, true));
        wxCommandEvent e(wxEVT_COMBOBOX, c->GetId());
        e.SetEventObject(c);
        c->GetEventHandler()->ProcessEvent(e);
    }
    void Press(wxButton* b) const
    {
        // The event goes straight to the handler and passes by the enabled state, so this can
        // press a disabled button too. One test uses that on Remove.
        wxCommandEvent e(wxEVT_BUTTON, b->GetId());
        e.SetEventObject(b);
        b->GetEventHandler()->ProcessEvent(e);
    }
    void Select(const wxString& name) const
    {
        // Same steps as in SetRule(): pick the entry, then tell the dialog, which loads that
        // filter into its rows.
        wxComboBox* c = Name();
        c->SetSelection(c->FindString(name, true));
        wxCommandEvent e(wxEVT_COMBOBOX, c->GetId());
        e.SetEventObject(c);
        c->GetEventHandler()->ProcessEvent(e);
    }
    CFilterManager& dialog;
};

// Writes "column:rule code:value " for each rule, in the order the filter holds them. The order is
// part of what the tests check, and so is the space after the last rule.
std::string Rules(const CFilter& f)
{
    std::string out;
    for (const CFilterRule& r : f.m_rules)
        out += std::to_string(r.m_column) + ":" + std::to_string(r.m_rule) + ":" + r.m_value.ToStdString() + " ";
    return out;
}
} // namespace

TEST_F(FilterTest, RulesOnTheRows)
{
    const struct
    {
        const char* name;
        std::vector<CFilterRule> rules;
        // Addresses in row order. An empty list means that no row passes, which is what an invalid
        // regular expression gives.
        std::vector<std::string> shown; // the addresses
    } cases[] = {
        // text comparison: 9 and 80 are above 100, 1000 and 100 are not
        {"port above", {CFilterRule(2, GT, "100")}, {"10.0.0.7", "172.16.0.1"}},
        {"net", {CFilterRule(1, EQ, "10.0.0.*")}, {"10.0.0.7", "10.0.0.12"}},
        {"not net", {CFilterRule(1, NE, "10.0.0.*")}, {"192.168.1.20", "172.16.0.1", "10.0.1.7"}},
        {"tcp", {CFilterRule(0, EQ, "tcp")}, {"10.0.0.7", "192.168.1.20", "10.0.1.7"}},
        // two columns: both must pass
        {"tcp net", {CFilterRule(0, EQ, "tcp"), CFilterRule(1, EQ, "10.*")}, {"10.0.0.7", "10.0.1.7"}},
        // "Any" rules and columns without rules let everything through
        {"any", {CFilterRule(0, ANY, "udp"), CFilterRule(3, ANY, "")}, {"10.0.0.7", "10.0.0.12", "192.168.1.20",
                                                                        "172.16.0.1", "10.0.1.7"}},
        {"empty state", {CFilterRule(3, EQ, "")}, {"172.16.0.1"}},
        {"bad expression", {CFilterRule(3, RE, "(")}, {}},
        {"expression", {CFilterRule(3, RE, "^(TIME|UN)")}, {"10.0.0.12", "192.168.1.20"}},
        // the built-in filter of the set
        {"From My PC", {}, {"10.0.0.7", "192.168.1.20"}},
    };
    std::vector<CFilter> filters;
    // The case without rules is the built-in filter. It comes with the set, so it is picked below
    // like the others but not stored.
    for (const auto& c : cases)
        if (!c.rules.empty())
            filters.push_back(MakeFilter(c.name, c.rules));
    StoreFilters(1, filters);
    MakePage(FilterRows());
    // None of the stored filters is marked active, so the page starts with all five rows.
    EXPECT_EQ(Shown().size(), 5u);
    for (const auto& c : cases)
    {
        // Each pick replaces the one before. If filters added up, later cases would show too few
        // rows.
        Choose(FilterCombo(), c.name);
        EXPECT_EQ(Shown(), c.shown) << c.name;
    }
    // "Not Filtered" shows every row again
    Choose(FilterCombo(), "Not Filtered");
    EXPECT_EQ(Shown().size(), 5u);
    // The invalid expression hides its rows quietly; no message box appears.
    EXPECT_TRUE(messages.empty());
}

TEST_F(FilterTest, PickingAFilterAppliesAndStoresItAsActive)
{
    StoreFilters(1, {MakeFilter("tcp", {CFilterRule(0, EQ, "tcp")}), MakeFilter("udp", {CFilterRule(0, EQ, "udp")})});
    MakePage(FilterRows());
    const int before = page->applied;
    Choose(FilterCombo(), "udp");
    // One pick applies the filter exactly once.
    EXPECT_EQ(page->applied, before + 1);
    EXPECT_EQ(Shown(), std::vector<std::string>{"10.0.0.12"});
    std::vector<CFilter> stored = StoredFilters(1);
    // Two filters were stored and three come back: reading the set adds the built-in one at the
    // end.
    ASSERT_EQ(Names(stored), (std::vector<std::string>{"tcp", "udp", "From My PC"}));
    EXPECT_FALSE(stored[0].m_active);
    EXPECT_TRUE(stored[1].m_active);
    EXPECT_FALSE(stored[2].m_builtIn == false);

    // a new page of the set starts with the active one selected
    frame->DestroyChildren();
    frame->SetSizer(nullptr);
    MakePage(FilterRows());
    EXPECT_EQ(FilterCombo()->GetStringSelection(), "udp");
    EXPECT_EQ(Shown(), std::vector<std::string>{"10.0.0.12"});
    Choose(FilterCombo(), "Not Filtered");
    stored = StoredFilters(1);
    // Picking "Not Filtered" is stored as well: it clears the active flag instead of leaving the
    // last filter to come back.
    EXPECT_FALSE(stored[0].m_active || stored[1].m_active);
}

TEST_F(FilterTest, DialogListsTheStoredFiltersAndShowsTheFirst)
{
    // The set covers rules out of column order, two rules on one column, and a rule code, 9, that
    // the dialog has no entry for.
    StoreFilters(1, {MakeFilter("web", {CFilterRule(2, EQ, "80"), CFilterRule(0, EQ, "tcp")}),
                     MakeFilter("Alpha", {CFilterRule(3, RE, "^EST"), CFilterRule(3, EQ, "shadowed")}),
                     MakeFilter("dns", {CFilterRule(2, 9, "53")})});
    MakePage(FilterRows());
    // Filled while the dialog is open and mostly checked afterwards, when its controls no longer
    // exist.
    std::vector<std::string> names, first, web, dns;
    std::string webRules;
    RunDialog([&](CFilterManager& d) {
        DialogView v(d);
        EXPECT_EQ(d.GetTitle(), "Filter configuration");
        EXPECT_EQ(d.GetName(), "dialog");
        EXPECT_EQ(d.GetRuleRowCount(), 4);
        EXPECT_TRUE(v.Name()->HasFlag(wxCB_SORT));
        names = Entries(v.Name());
        // Collects six strings: the selected name, the state of Remove, and one line for each of
        // the four columns.
        first.push_back(v.Name()->GetStringSelection().ToStdString());
        first.push_back(v.Remove()->IsEnabled() ? "remove on" : "remove off");
        const std::vector<std::string> rows = v.Rows();
        first.insert(first.end(), rows.begin(), rows.end());
        v.Select("web");
        web = v.Rows();
        webRules = Rules(*d.GetShownFilter());
        v.Select("dns");
        dns = v.Rows();
        EXPECT_EQ(Entries(v.Rule(0)), (std::vector<std::string>{"Any", "=", "<>", ">", "<", ">=", "<=", "RegExp"}));
        return wxID_CANCEL;
    });
    // the built-in filter is not listed
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "dns", "web"}));
    ASSERT_EQ(first.size(), 6u);
    EXPECT_EQ(first[1], "remove on");
    // Rows follow the columns and not the stored order: tcp, the second rule of the filter, is
    // shown in the first row. Columns without a rule show "Any" with the value field off.
    EXPECT_EQ(web, (std::vector<std::string>{"=|tcp|on|on", "Any||on|off", "=|80|on|on", "Any||on|off"}));
    // shown once, the filter holds a rule for every column
    EXPECT_EQ(webRules, "2:3:80 0:3:tcp 1:0: 3:0: ");
    // an unknown code shows as "Any" and keeps its value field
    EXPECT_EQ(dns, (std::vector<std::string>{"Any||on|off", "Any||on|off", "Any|53|on|on", "Any||on|off"}));
    // cancelled: nothing stored, nothing changed
    EXPECT_EQ(Names(StoredFilters(1)), (std::vector<std::string>{"web", "Alpha", "dns", "From My PC"}));
    EXPECT_EQ(Names(page->GetSearchPanel()->GetFilters()), (std::vector<std::string>{"web", "Alpha", "dns", "From My PC"}));
}

// Sorting compares character codes, so capitals come before small letters and "Zulu" lands ahead
// of "dns". The built-in filter takes no part and stays last.
TEST_F(FilterTest, OkWithoutChangesStoresTheSetSortedByName)
{
    StoreFilters(1, {MakeFilter("web", {CFilterRule(2, EQ, "80")}), MakeFilter("Alpha", {}),
                     MakeFilter("dns", {CFilterRule(0, EQ, "udp")}, true), MakeFilter("Zulu", {})});
    MakePage(FilterRows());
    // dns was stored as the active filter, so the bar starts with it. The checks at the end need
    // this to show that the choice survives the new order.
    ASSERT_EQ(FilterCombo()->GetStringSelection(), "dns");
    RunDialog([](CFilterManager&) { return wxID_OK; });
    EXPECT_EQ(Names(StoredFilters(1)), (std::vector<std::string>{"Alpha", "Zulu", "dns", "web", "From My PC"}));
    // read back from the store: the built-in filters come after the stored ones
    EXPECT_EQ(Entries(FilterCombo()), (std::vector<std::string>{"Not Filtered", "Alpha", "Zulu", "dns", "web", "From My PC"}));
    // the filter picked before stays picked and applied
    EXPECT_EQ(FilterCombo()->GetStringSelection(), "dns");
    EXPECT_EQ(Shown(), std::vector<std::string>{"10.0.0.12"});
    EXPECT_TRUE(messages.empty());
}

TEST_F(FilterTest, AddRefusesEmptyAndTakenNamesAndSelectsTheNewOne)
{
    StoreFilters(1, {MakeFilter("web", {}), MakeFilter("Mail", {})});
    MakePage(FilterRows());
    // Each press of Add takes one answer from the front. The first three are refused: an empty
    // name, the built-in one in small letters, and "web" in capitals. So names are compared
    // without regard to case, and hidden built-in names are taken too.
    answers = {"", "from my pc", "WEB", "Beta"};
    std::vector<std::string> after;
    RunDialog([&](CFilterManager& d) {
        DialogView v(d);
        for (int i = 0; i < 3; ++i)
            v.Press(v.Add());
        // Still the two stored filters: a refused name adds nothing.
        EXPECT_EQ(Entries(v.Name()).size(), 2u);
        v.Press(v.Add());
        after.push_back(v.Name()->GetStringSelection().ToStdString());
        after.push_back(v.Remove()->IsEnabled() ? "remove on" : "remove off");
        const std::vector<std::string> rows = v.Rows();
        after.insert(after.end(), rows.begin(), rows.end());
        // an edit of the new filter: a rule, then its value
        v.SetRule(1, "<>");
        // SetValue() sends a text event just as typing does, so the dialog takes the new value
        // into its filter.
        v.Value(1)->SetValue("10.0.0.*");
        v.SetRule(3, "RegExp");
        v.Value(3)->SetValue("^T");
        // Going back to "Any" switches the value field off but does not clear it, so the text is
        // stored with code 0, as "3:0:^T" below.
        v.SetRule(3, "Any");
        EXPECT_FALSE(v.Value(3)->IsEnabled());
        return wxID_OK;
    });
    EXPECT_EQ(messages, (std::vector<std::string>{"Error: Empty filter name!", "Error: Filter name already exist!",
                                                  "Error: Filter name already exist!"}));
    EXPECT_EQ(styles, (std::vector<long>{wxOK | wxICON_EXCLAMATION, wxOK | wxICON_EXCLAMATION, wxOK | wxICON_EXCLAMATION}));
    EXPECT_EQ(prompts, std::vector<std::string>(4, "Input Text: Filter Name"));
    EXPECT_EQ(after, (std::vector<std::string>{"Beta", "remove on", "Any||on|off", "Any||on|off", "Any||on|off",
                                               "Any||on|off"}));
    const std::vector<CFilter> stored = StoredFilters(1);
    ASSERT_EQ(Names(stored), (std::vector<std::string>{"Beta", "Mail", "web", "From My PC"}));
    EXPECT_EQ(Rules(stored[0]), "0:0: 1:4:10.0.0.* 2:0: 3:0:^T ");
    Choose(FilterCombo(), "Beta");
    EXPECT_EQ(Shown(), (std::vector<std::string>{"192.168.1.20", "172.16.0.1", "10.0.1.7"}));
}

// Empties the dialog step by step, then fills it again, checking which controls stay usable
// without a filter. Add has to keep working, since it is the only way out of that state.
TEST_F(FilterTest, RemovingTheLastFilterDisablesTheDialogAndAddEnablesIt)
{
    StoreFilters(1, {MakeFilter("one", {CFilterRule(0, EQ, "tcp")}), MakeFilter("two", {})});
    MakePage(FilterRows());
    answers = {"again"};
    RunDialog([&](CFilterManager& d) {
        DialogView v(d);
        // Removes the filter being shown, "one", and the dialog moves on to the one that is left.
        v.Press(v.Remove());
        EXPECT_EQ(Entries(v.Name()), std::vector<std::string>{"two"});
        EXPECT_TRUE(v.Name()->IsEnabled());
        EXPECT_EQ(v.Name()->GetStringSelection(), "two");
        v.Press(v.Remove());
        EXPECT_TRUE(Entries(v.Name()).empty());
        EXPECT_FALSE(v.Name()->IsEnabled());
        EXPECT_FALSE(v.Remove()->IsEnabled());
        EXPECT_EQ(v.Rows(), std::vector<std::string>(4, "Any||off|off"));
        // With no filters left there is no shown filter, so code that asks for it must expect
        // null.
        EXPECT_EQ(d.GetShownFilter(), nullptr);
        // nothing to remove: nothing happens
        v.Press(v.Remove());
        v.Press(v.Add());
        EXPECT_TRUE(v.Name()->IsEnabled());
        EXPECT_TRUE(v.Remove()->IsEnabled());
        EXPECT_EQ(v.Name()->GetStringSelection(), "again");
        EXPECT_EQ(v.Rows(), std::vector<std::string>(4, "Any||on|off"));
        return wxID_OK;
    });
    EXPECT_EQ(Names(StoredFilters(1)), (std::vector<std::string>{"again", "From My PC"}));
    EXPECT_TRUE(messages.empty());
}

TEST_F(FilterTest, AFailedSaveIsShownAndTheEditedSetKept)
{
    // The page gets this store in place of the fixture's working one, so that saving fails and the
    // error path runs.
    CConfigData none("", "");
    CPropertyStorage broken(&none, &builtIns);
    MakePage(FilterRows(), CTestListPage::Options(), &broken);
    answers = {"kept"};
    RunDialog([](CFilterManager& d) {
        DialogView(d).Press(DialogView(d).Add());
        return wxID_OK;
    });
    ASSERT_EQ(messages.size(), 1u);
    // Tests only the start of the text, because the reason that follows comes from the failed
    // save.
    EXPECT_EQ(messages[0].rfind("Error: The filters were not saved: ", 0), 0u) << messages[0];
    EXPECT_EQ(styles[0], wxOK | wxICON_EXCLAMATION);
    // After a failed save the edited set stays in memory instead of being read back, so the new
    // filter stands behind the built-in one and not before it.
    EXPECT_EQ(Entries(FilterCombo()), (std::vector<std::string>{"Not Filtered", "From My PC", "kept"}));
    // picking a filter saves too: shown again, not thrown
    Choose(FilterCombo(), "kept");
    EXPECT_EQ(messages.size(), 2u);
}

// The dialog in its own modal loop, driven by the mouse: Add (the name prompt answered),
// then OK.
TEST_F(FilterTest, RealClicksInTheModalDialog)
{
    StoreFilters(1, {MakeFilter("web", {})});
    MakePage(FilterRows());
    ASSERT_TRUE(guitest::ShowAndSettle(frame));
    answers = {"Typed"};
    wxUIActionSimulator sim;
    // step is 0 until Add is clicked, 1 until the new name shows up, and 2 once OK has been
    // clicked. ticks counts every timer event, including those before the dialog appears.
    int step = 0, ticks = 0;
    wxString seen;
    wxTimer timer;
    // The dialog's modal loop keeps handling timer events, so this code can work the dialog while
    // the test itself waits inside Click().
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        ++ticks;
        // Searches all windows, because the test has no pointer to the dialog. The result is null
        // until the dialog has been created.
        wxWindow* add = wxWindow::FindWindowById(CFilterManager::ID_FILTER_ADD);
        CFilterManager* dialog = add ? dynamic_cast<CFilterManager*>(wxGetTopLevelParent(add)) : nullptr;
        if (!dialog || !dialog->IsShownOnScreen())
            return;
        // After 200 ticks of 50 ms, about 10 seconds, the dialog is cancelled, so a missed click
        // fails the test instead of blocking it.
        if (ticks > 200)
        {
            dialog->EndModal(wxID_CANCEL);
            return;
        }
        auto centre = [](wxWindow* w) { return w->GetScreenRect().GetPosition() + w->GetSize() / 2; };
        wxComboBox* name = dynamic_cast<wxComboBox*>(wxWindow::FindWindowById(CFilterManager::ID_FILTER_NAME, dialog));
        // The first ticks are left unused, about a quarter of a second, to let the dialog settle
        // before the mouse moves.
        if (step == 0 && ticks > 5)
        {
            sim.MouseMove(centre(add));
            sim.MouseClick();
            step = 1;
        }
        else if (step == 1 && name->GetCount() == 2)
        {
            // Two entries in the combo mean that "Typed" has joined "web", so Add is finished and
            // OK can be clicked.
            seen = name->GetStringSelection();
            sim.MouseMove(centre(wxWindow::FindWindowById(wxID_OK, dialog)));
            sim.MouseClick();
            step = 2;
        }
    });
    // Must be started before the click, which does not return until the dialog is closed.
    timer.Start(50);
    Click(Control<wxButton>(CSearchPanel::ID_FILTER));
    timer.Stop();
    // Step 2 shows that the dialog was ended by the click on OK and not by the time limit.
    EXPECT_EQ(step, 2);
    EXPECT_EQ(seen, "Typed");
    EXPECT_EQ(Names(StoredFilters(1)), (std::vector<std::string>{"Typed", "web", "From My PC"}));
    EXPECT_EQ(Entries(FilterCombo()), (std::vector<std::string>{"Not Filtered", "Typed", "web", "From My PC"}));
}

// The main window's settings store, with the monitoring logic's own built-in filters.
class FilterMainWndTest : public CMainWndTest
{
};

TEST_F(FilterMainWndTest, FromMyPCIsReservedAndTheSetStoredInTheWindowsStore)
{
    // The built-in filter is made from this computer's own addresses, so without one there is no
    // reserved name to test.
    if (GetLocalIPs().empty())
        GTEST_SKIP() << "this PC has no IPv4 address: no \"From My PC\" filter";
    Make();
    CTestListPage* page = new CTestListPage(frame, &frame->GetSettings(), CTestListPage::Options());
    std::vector<std::string> boxes;
    // Exactly one answer for each of the two presses of Add. The prompt below takes the front
    // without checking, so a third press would read from an empty queue.
    std::deque<wxString> answers = {"from my pc", "Mine"};
    CSearchPanel::Dialogs d;
    // These functions refer to locals of the test, so the bar's dialogs may only be used until the
    // test returns.
    d.message = [&](const wxString& text, const wxString& caption, long) {
        boxes.push_back((caption + ": " + text).ToStdString());
        return wxOK;
    };
    d.prompt = [&](const wxString&, const wxString&) {
        const wxString a = answers.front();
        answers.pop_front();
        return a;
    };
    d.filterManager = [](CFilterManager& dialog) {
        DialogView v(dialog);
        // The first press meets the reserved name and is refused with a message; the second adds
        // "Mine".
        v.Press(v.Add());
        v.Press(v.Add());
        return wxID_OK;
    };
    page->GetSearchPanel()->SetDialogs(d);
    const std::vector<CFilter>& filters = page->GetSearchPanel()->GetFilters();
    ASSERT_EQ(filters.size(), 1u);
    EXPECT_EQ(filters[0].m_name, "From My PC");
    EXPECT_TRUE(filters[0].m_builtIn);
    EXPECT_EQ(filters[0].m_rules.size(), 1u);
    // Here the filter comes from the real monitoring logic, and its one rule is on column 4, which
    // is "Source" on the Connections page.
    EXPECT_EQ(filters[0].m_rules[0].m_column, 4);

    wxWindow* button = wxWindow::FindWindowById(CSearchPanel::ID_FILTER, page);
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
    EXPECT_EQ(boxes, std::vector<std::string>{"Error: Filter name already exist!"});
    const std::vector<CFilter> stored = frame->GetSettings().LoadFilters(1);
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].m_name, "Mine");
    EXPECT_FALSE(stored[0].m_builtIn);
    EXPECT_EQ(stored[1].m_name, "From My PC");
    // Reads the user's file itself, which proves that the set was written to disk and not just
    // kept in the window's store.
    EXPECT_NE(testutil::ReadFile(folder.user).find("Mine"), std::string::npos);
}
