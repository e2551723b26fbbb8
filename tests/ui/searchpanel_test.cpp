// The search bar on the test page: finding rows by mask or substring, Next with its
// wrap-around, the history, and what typing does to Next.

#include "searchtestutil.h"

#include "peers/testutil.h"

#include <wx/stattext.h>
#include <wx/uiaction.h>

namespace
{
// Searches a list page filled with these five rows and checks which row index is hit. Search
// enters a text and looks for the first match, Next goes on from the last hit, and changing the
// text or the column resets that hit and disables Next. Message boxes are collected in messages,
// so a failed search can be checked without anyone closing a box. The last test sends real mouse
// and keyboard input and has to wait for its effects; the others work on the controls directly.
std::vector<CTestRow> SearchRows()
{
    return {{{"tcp", "10.0.0.7", "80", "ESTABLISHED"}},
            {{"udp", "192.168.1.10", "53", "ABC"}},
            {{"tcp", "172.16.0.1", "443", "TIME_WAIT"}},
            {{"icmp", "192.168.1.20", "", "ASSURED"}},
            {{"gre", "9.9.9.9", "1723", "assured"}}};
}

// The controls are looked up by id at each call, so a page has to be made before any of these
// helpers is used.
class SearchPanelTest : public CSearchTest
{
protected:
    wxComboBox* FindText() const { return Control<wxComboBox>(CSearchPanel::ID_SEARCH_TEXT); }
    wxComboBox* ColumnCombo() const { return Control<wxComboBox>(CSearchPanel::ID_SEARCH_COLUMN); }
    wxButton* Button(int id) const { return Control<wxButton>(id); }
    // Types the text (a text change) and presses Search.
    void Search(const wxString& text)
    {
        FindText()->SetValue(text);
        Click(Button(CSearchPanel::ID_SEARCH));
    }
    bool NextEnabled() const { return Button(CSearchPanel::ID_SEARCH_NEXT)->IsEnabled(); }
};

const char kNotFound[] = "Error: Not Found!";
} // namespace

TEST_F(SearchPanelTest, BarAsBuilt)
{
    MakePage(SearchRows());
    CSearchPanel* bar = page->GetSearchPanel();
    EXPECT_EQ(bar->GetName(), "panel");
    EXPECT_TRUE(bar->HasFlag(wxTAB_TRAVERSAL));
    EXPECT_EQ(FindText()->GetValue(), "");
    EXPECT_EQ(Entries(ColumnCombo()), (std::vector<std::string>{"All", "Protocol", "Address", "Port", "State"}));
    EXPECT_EQ(ColumnCombo()->GetSelection(), 0);
    // The value for "All". The entries after it map to list columns from 0, so "Protocol", the
    // second entry, gives column 0.
    EXPECT_EQ(bar->GetSearchColumn(), 255);
    EXPECT_TRUE(ColumnCombo()->HasFlag(wxCB_READONLY));
    EXPECT_EQ(Button(CSearchPanel::ID_SEARCH)->GetLabel(), "Search");
    EXPECT_FALSE(NextEnabled());
    EXPECT_FALSE(Button(CSearchPanel::ID_SEARCH_CLEAR)->IsEnabled());
    EXPECT_EQ(Button(CSearchPanel::ID_FILTER)->GetLabel(), "Filter");
    wxComboBox* filters = Control<wxComboBox>(CSearchPanel::ID_FILTER_SELECT);
    ASSERT_NE(filters, nullptr);
    EXPECT_EQ(Entries(filters), (std::vector<std::string>{"Not Filtered", "From My PC"}));
    EXPECT_EQ(filters->GetSelection(), 0);
    // the filter bar sits at the right end
    ASSERT_TRUE(guitest::ShowAndSettle(frame));
    EXPECT_GT(filters->GetPosition().x, Button(CSearchPanel::ID_SEARCH_CLEAR)->GetPosition().x);
    // The right edge may lie 10 to 12 pixels short of the client width. GetRight() is the last
    // column inside, so in a bar 600 wide an exact gap of 10 pixels gives 589.
    EXPECT_LE(filters->GetRect().GetRight(), bar->GetClientSize().GetWidth() - 10);
    EXPECT_GE(filters->GetRect().GetRight(), bar->GetClientSize().GetWidth() - 12);
}

// With the option off the filter controls are not created at all, rather than hidden, and the
// search still reaches the last row.
TEST_F(SearchPanelTest, WithoutFiltersNoFilterBar)
{
    CTestListPage::Options options;
    options.filters = false;
    options.setId = 0;
    MakePage(SearchRows(), options);
    EXPECT_EQ(Control<wxWindow>(CSearchPanel::ID_FILTER), nullptr);
    EXPECT_EQ(Control<wxWindow>(CSearchPanel::ID_FILTER_SELECT), nullptr);
    EXPECT_EQ(Shown().size(), 5u);
    Search("9.9.9.9");
    EXPECT_EQ(page->GetHitRow(), 4);
}

TEST_F(SearchPanelTest, MasksSubstringsAndCase)
{
    MakePage(SearchRows());
    const struct
    {
        const char* text;
        const char* column;
        int row;
    } cases[] = {
        {"192.168.*", "All", 1}, // a mask over the whole cell
        {"168", "All", 1},       // a substring
        {"abc", "All", -1},      // case counts: ABC is not abc
        {"ABC", "All", 1},
        {"", "All", 0},          // an empty text is in the first cell searched
        {"", "State", 0},
        {"4", "Port", 2},
        {"4", "Protocol", -1},
        {"T?ME*", "State", 2},
        {"T?ME*", "Protocol", -1},
        {"*.20", "Address", 3},
    };
    for (const auto& c : cases)
    {
        // The list grows from case to case, and the checks below expect the messages of one
        // search.
        messages.clear();
        // The column comes first: changing it after the search would disable Next again.
        Choose(ColumnCombo(), c.column);
        Search(c.text);
        // The last hit is 0 after a miss as well as after a hit in row 0; the state of Next and
        // the message tell the two apart.
        EXPECT_EQ(page->GetSearchPanel()->GetLastHit(), c.row < 0 ? 0 : c.row) << c.text << " in " << c.column;
        EXPECT_EQ(NextEnabled(), c.row >= 0) << c.text;
        if (c.row >= 0)
        {
            // Checked for hits only, since a miss leaves the earlier highlight in place.
            EXPECT_EQ(page->GetHitRow(), c.row) << c.text;
            EXPECT_TRUE(messages.empty()) << c.text;
        }
        else
        {
            EXPECT_EQ(messages, std::vector<std::string>{kNotFound}) << c.text;
            EXPECT_EQ(styles.back(), wxOK | wxICON_INFORMATION);
        }
    }
}

// The mask matches rows 1 and 3, so the hits go 1, 3 and back to 1. The wrap is silent: no
// message, and Next stays enabled.
TEST_F(SearchPanelTest, NextGoesOnAndWrapsToTheFirstMatch)
{
    MakePage(SearchRows());
    Search("192.168.*");
    EXPECT_EQ(page->GetHitRow(), 1);
    Click(Button(CSearchPanel::ID_SEARCH_NEXT));
    EXPECT_EQ(page->GetHitRow(), 3);
    EXPECT_EQ(page->GetSearchPanel()->GetLastHit(), 3);
    // past the last match: from row 0 again
    Click(Button(CSearchPanel::ID_SEARCH_NEXT));
    EXPECT_EQ(page->GetHitRow(), 1);
    EXPECT_TRUE(NextEnabled());
    EXPECT_TRUE(messages.empty());

    // no match left at all: "Not Found!" and Next off; the highlight stays
    page->Rows().Assign({{{"tcp", "8.8.8.8", "", ""}}, {{"udp", "8.8.4.4", "", ""}}});
    // New rows have to pass the filter before they are shown, and the list learns its new count
    // after that. Neither address matches 192.168.*, so the next press goes round without a hit.
    page->Rows().Filter([](const CTestRow&) { return true; });
    page->GetList()->UpdateItemCount();
    Click(Button(CSearchPanel::ID_SEARCH_NEXT));
    EXPECT_EQ(messages, std::vector<std::string>{kNotFound});
    EXPECT_FALSE(NextEnabled());
    // The row number is kept although row 1 now holds different data.
    EXPECT_EQ(page->GetHitRow(), 1);
}

// The search itself minds case while the history does not: "assured" hits row 4 and "ASSURED" row
// 3, yet only the first spelling is kept. A text that finds nothing is not added.
TEST_F(SearchPanelTest, HistoryIgnoresCaseAndClearEmptiesIt)
{
    MakePage(SearchRows());
    Search("assured");
    EXPECT_EQ(page->GetHitRow(), 4);
    EXPECT_TRUE(Button(CSearchPanel::ID_SEARCH_CLEAR)->IsEnabled());
    Search("ASSURED");
    EXPECT_EQ(page->GetHitRow(), 3);
    Search("nothing like it");
    Search("tcp");
    EXPECT_EQ(Entries(FindText()), (std::vector<std::string>{"assured", "tcp"}));
    // Clearing empties the find text along with the history, which leaves nothing for Next to
    // continue.
    Click(Button(CSearchPanel::ID_SEARCH_CLEAR));
    EXPECT_EQ(FindText()->GetCount(), 0u);
    EXPECT_EQ(FindText()->GetValue(), "");
    EXPECT_FALSE(Button(CSearchPanel::ID_SEARCH_CLEAR)->IsEnabled());
    EXPECT_FALSE(NextEnabled());
}

TEST_F(SearchPanelTest, ChangingTheColumnDisablesNext)
{
    MakePage(SearchRows());
    Search("tcp");
    ASSERT_TRUE(NextEnabled());
    Choose(ColumnCombo(), "Protocol");
    EXPECT_FALSE(NextEnabled());
    EXPECT_EQ(page->GetSearchPanel()->GetLastHit(), 0);
    EXPECT_EQ(page->GetSearchPanel()->GetSearchColumn(), 0);
}

// Real input: typing into the find text, clicking Search and Next.
TEST_F(SearchPanelTest, TypingDisablesNextUntilSearchIsPressed)
{
    MakePage(SearchRows());
    ASSERT_TRUE(guitest::ShowAndSettle(frame));
    wxUIActionSimulator sim;
    // The move is processed before the click, so the control knows the pointer is over it. The
    // click is only sent here; callers wait for its result.
    auto clickOn = [&](wxWindow* w) {
        sim.MouseMove(w->GetScreenRect().GetPosition() + wxPoint(w->GetSize().x / 2, w->GetSize().y / 2));
        guitest::ProcessEvents();
        sim.MouseClick();
    };
    // Simulated keys go to the focused window, so the focus has to arrive before any text is sent.
    FindText()->SetFocus();
    guitest::ProcessEvents();
    sim.Text("tcp");
    ASSERT_TRUE(guitest::WaitFor([&] { return FindText()->GetValue() == "tcp"; }));
    clickOn(Button(CSearchPanel::ID_SEARCH));
    ASSERT_TRUE(guitest::WaitFor([&] { return NextEnabled(); }));
    EXPECT_EQ(page->GetHitRow(), 0);
    clickOn(Button(CSearchPanel::ID_SEARCH_NEXT));
    // "tcp" is in rows 0 and 2, so Next moves from the first to the second.
    ASSERT_TRUE(guitest::WaitFor([&] { return page->GetHitRow() == 2; }));

    FindText()->SetFocus();
    guitest::ProcessEvents();
    // Taking the focus can select the whole text, and Backspace would then delete all of it.
    // Moving to the end drops the selection, so one character goes and "tc" remains.
    FindText()->SetInsertionPointEnd();
    guitest::ProcessEvents();
    sim.Char(WXK_BACK);
    ASSERT_TRUE(guitest::WaitFor([&] { return FindText()->GetValue() == "tc"; }));
    EXPECT_FALSE(NextEnabled());
    EXPECT_EQ(page->GetSearchPanel()->GetLastHit(), 0);
    sim.Text("p");
    ASSERT_TRUE(guitest::WaitFor([&] { return FindText()->GetValue() == "tcp"; }));
    // Typing the same text again does not bring Next back: what counts is that the text changed,
    // not whether it equals the one searched last.
    EXPECT_FALSE(NextEnabled());
    clickOn(Button(CSearchPanel::ID_SEARCH));
    EXPECT_TRUE(guitest::WaitFor([&] { return NextEnabled(); }));
    // The edit reset the last hit, so the search starts at the top and finds row 0 again instead
    // of going on from row 2.
    EXPECT_EQ(page->GetHitRow(), 0);
    EXPECT_TRUE(messages.empty());
}
