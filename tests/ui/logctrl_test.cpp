// The virtual list on a small test page: shading and the search hit, cells past the
// visible rows, the selected rows as text (clipboard and a real mouse drag), column
// widths, right clicks and dropped text.

#include "listtestpage.h"

#include "peers/testutil.h"
#include "ui/guitest.h"

#include <gtest/gtest.h>

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <string>
#include <vector>

namespace
{
std::vector<CTestRow> FiveRows()
{
    return {{{"tcp", "10.0.0.7", "80", "ESTABLISHED"}},
            {{"udp", "192.168.1.10", "53", "UNREPLIED"}},
            {{"tcp", "172.16.0.1", "443", "TIME_WAIT"}},
            {{"icmp", "192.168.1.20", "", "ASSURED"}},
            {{"gre", "9.9.9.9", "1723", "abc"}}};
}

// SetUp makes only the frame; a test then calls MakePage to put a page into it. ShownRowColour,
// RowPoint and Select work through the page member, so it has to be set before they are called.
class LogCtrlTest : public CGuiTest
{
protected:
    void SetUp() override
    {
        CGuiTest::SetUp();
        // GoogleTest runs TearDown even when SetUp has skipped the test. The frame then stays
        // null, which is why TearDown checks it.
        if (IsSkipped())
            return;
        frame = new wxFrame(nullptr, wxID_ANY, "list", wxPoint(40, 40), wxSize(600, 420));
    }
    void TearDown() override
    {
        // The page is a child window of the frame and goes with it, so it needs no deletion of its
        // own.
        if (frame)
            frame->Destroy();
        CGuiTest::TearDown();
    }

    CTestListPage* MakePage(CTestListPage::Options options = CTestListPage::Options())
    {
        // The option survives only when the test's options and withSearch both allow it.
        options.search = options.search && withSearch;
        page = new CTestListPage(frame, nullptr, options);
        page->SetRows(FiveRows());
        wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
        // Proportion 1 with wxEXPAND makes the page fill the frame, so resizing the frame resizes
        // the list; the column width test depends on this.
        sizer->Add(page, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Layout();
        return page;
    }

    // The background a row shows on the screen, at the right end of the row where no
    // text is.
    wxColour ShownRowColour(long row)
    {
        CLogCtrl<CTestListPage>* list = page->GetList();
        // Refresh only marks the list as needing a repaint and Update paints it at once.
        // Processing events then lets the toolkit bring the result to the screen before the pixel
        // is grabbed.
        list->Refresh();
        list->Update();
        guitest::ProcessEvents();
        wxRect r;
        // A row without a rectangle gives an invalid colour instead of a pixel from some other
        // place.
        if (!list->GetItemRect(row, r))
            return wxColour();
        // The rectangle is in client coordinates, the grab in screen coordinates. For a row at x
        // 0, y 40, 440 wide and 20 high, the point is (435, 50) inside the list: GetRight is 439,
        // less 4, and half the height is added to y.
        const wxPoint at = list->ClientToScreen(wxPoint(r.GetRight() - 4, r.y + r.height / 2));
        const wxImage shot = guitest::GrabScreen(wxRect(at, wxSize(1, 1)));
        return shot.IsOk() ? wxColour(shot.GetRed(0, 0), shot.GetGreen(0, 0), shot.GetBlue(0, 0)) : wxColour();
    }

    // The screen point in the middle of a row's first cell.
    wxPoint RowPoint(long row)
    {
        wxRect r;
        // The result is not looked at, so the row has to be one the list can give a rectangle for.
        page->GetList()->GetItemRect(row, r);
        return page->GetList()->ClientToScreen(wxPoint(r.x + 30, r.y + r.height / 2));
    }

    // Leaves exactly the given rows selected, whatever was selected before. The order of the
    // arguments has no effect on the copied text, which follows the list: Select({3, 1}) yields
    // row 1 and then row 3.
    void Select(std::initializer_list<long> rows)
    {
        CLogCtrl<CTestListPage>* list = page->GetList();
        for (long i = 0; i < list->GetItemCount(); ++i)
            list->SetItemState(i, 0, wxLIST_STATE_SELECTED);
        for (long i : rows)
            list->SetItemState(i, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    }

    wxFrame* frame = nullptr;
    // Not an owner: the window belongs to its parent. It points to a destroyed window once the
    // frame's children are destroyed, until MakePage sets it again.
    CTestListPage* page = nullptr;
    bool withSearch = true;
};

const wxColour kGrey(240, 240, 240);
const wxColour kYellow(255, 255, 0);
} // namespace

TEST_F(LogCtrlTest, WindowAsTheListsAreMade)
{
    // The frame is never shown here, since only the state of the control is read and nothing from
    // the screen.
    MakePage();
    CLogCtrl<CTestListPage>* list = page->GetList();
    EXPECT_EQ(list->GetId(), 8000);
    EXPECT_EQ(list->GetName(), "listCtrl");
    EXPECT_TRUE(list->HasFlag(wxLC_REPORT));
    EXPECT_TRUE(list->HasFlag(wxLC_VIRTUAL));
    EXPECT_TRUE(list->HasFlag(wxLC_HRULES));
    EXPECT_EQ(list->GetItemCount(), 5);
    EXPECT_EQ(list->GetItemText(1, 1), "192.168.1.10");
    EXPECT_EQ(list->GetItemText(3, 3), "ASSURED");
}

TEST_F(LogCtrlTest, OddRowsGreyAndTheSearchHitYellow)
{
    MakePage();
    ASSERT_TRUE(guitest::ShowAndSettle(frame));
    CLogCtrl<CTestListPage>* list = page->GetList();
    // The comparison with grey must be true for rows 1 and 3 and false for 0, 2 and 4. This asks
    // the list for its attribute; the checks below look at the painted pixels as well.
    for (long row = 0; row < 5; ++row)
        EXPECT_EQ(list->GetItemBackgroundColour(row) == kGrey, row % 2 == 1) << row;
    EXPECT_EQ(ShownRowColour(1), kGrey);
    EXPECT_EQ(ShownRowColour(3), kGrey);
    // The background of an even row comes from the desktop theme and is not known beforehand. Row
    // 0 is therefore sampled, checked to differ from both fixed colours, and used as the measure
    // for rows 2 and 4.
    const wxColour plain = ShownRowColour(0);
    EXPECT_NE(plain, kGrey);
    EXPECT_NE(plain, kYellow);
    EXPECT_EQ(ShownRowColour(2), plain);
    EXPECT_EQ(ShownRowColour(4), plain);

    // the hit is yellow on an odd row too; a new hit gives the old row its shading back
    ASSERT_EQ(page->Find("192.168.1.20", CSearchMatcher::ALL_COLUMNS, 0), 3);
    EXPECT_EQ(list->GetItemBackgroundColour(3), kYellow);
    EXPECT_EQ(ShownRowColour(3), kYellow);
    // The last argument makes the search pass over the "tcp" in row 0 and hit row 2.
    ASSERT_EQ(page->Find("tcp", CSearchMatcher::ALL_COLUMNS, 1), 2);
    EXPECT_EQ(ShownRowColour(2), kYellow);
    EXPECT_EQ(ShownRowColour(3), kGrey);
    // a failed search keeps the hit
    EXPECT_EQ(page->Find("nowhere", CSearchMatcher::ALL_COLUMNS, 0), -1);
    EXPECT_EQ(page->GetHitRow(), 2);
    EXPECT_EQ(ShownRowColour(2), kYellow);
}

TEST_F(LogCtrlTest, WithoutAlternateColouringNoRowIsShadedOrHighlighted)
{
    MakePage();
    ASSERT_TRUE(guitest::ShowAndSettle(frame));
    // The flag is changed after the list has been painted; ShownRowColour repaints, so the new
    // value shows in the next sample.
    page->GetList()->m_alternateColouring = false;
    ASSERT_EQ(page->Find("udp", CSearchMatcher::ALL_COLUMNS, 0), 1);
    // Row 1 is both odd and the search hit, so it would differ from row 0 if either colouring were
    // still applied.
    const wxColour plain = ShownRowColour(0);
    for (long row = 1; row < 5; ++row)
        EXPECT_EQ(ShownRowColour(row), plain) << row;
    EXPECT_NE(plain, kGrey);
}

TEST_F(LogCtrlTest, ThePagesOwnRowAttributeComesFirst)
{
    MakePage();
    ASSERT_TRUE(guitest::ShowAndSettle(frame));
    // A hook that returns true supplies the row's attribute; with false the list falls back to its
    // own colouring. Row 1 would otherwise be grey and row 2 yellow as the hit, so red on both
    // shows that the hook outranks shading and highlight alike.
    page->GetList()->SetRowAttrHook([](long row, wxItemAttr& attr) {
        if (row != 1 && row != 2)
            return false;
        attr.SetBackgroundColour(wxColour(255, 0, 0));
        return true;
    });
    ASSERT_EQ(page->Find("172.16", CSearchMatcher::ALL_COLUMNS, 0), 2);
    EXPECT_EQ(ShownRowColour(1), wxColour(255, 0, 0));
    EXPECT_EQ(ShownRowColour(2), wxColour(255, 0, 0));
    EXPECT_EQ(ShownRowColour(3), kGrey);
}

TEST_F(LogCtrlTest, RowsPastTheVisibleCopyAreEmpty)
{
    MakePage();
    ASSERT_TRUE(guitest::ShowAndSettle(frame));
    // The hit is put on the last row so that it, too, lies past the data once the rows are
    // filtered.
    ASSERT_EQ(page->Find("9.9.9.9", CSearchMatcher::ALL_COLUMNS, 0), 4);
    // the page dropped rows and has not told the list yet: it still counts five
    page->Rows().Filter([](const CTestRow& r) { return r.cells[0] == "tcp"; });
    CLogCtrl<CTestListPage>* list = page->GetList();
    ASSERT_EQ(list->GetItemCount(), 5);
    // The filter keeps the two tcp rows, so the former row 2 has moved up to row 1. Rows 2 to 4
    // now exist only in the list's count.
    EXPECT_EQ(list->GetItemText(1, 0), "tcp");
    for (long row : {2, 3, 4})
        for (int column = 0; column < 4; ++column)
            EXPECT_EQ(list->GetItemText(row, column), "") << row << " " << column;
    // Row 3 is odd and would be shaded if it still had data. Both no colour at all and a colour
    // other than grey are accepted.
    EXPECT_FALSE(list->GetItemBackgroundColour(3).IsOk() && list->GetItemBackgroundColour(3) == kGrey);
    // painting the stale rows reads nothing beyond the page's rows
    list->Refresh();
    list->Update();
    guitest::ProcessEvents();
    Select({0, 3});
    // Row 0 is real. The stale row 3 still yields a line, with four empty cells joined by three
    // tabs.
    EXPECT_EQ(list->GetSelectedText(), "tcp\t10.0.0.7\t80\tESTABLISHED\n\t\t\t\n");
    EXPECT_EQ(page->askedPastTheRows, 0);
    // Only this call makes the list take over the page's row count, from five down to two.
    list->UpdateItemCount();
    EXPECT_EQ(list->GetItemCount(), 2);
}

TEST_F(LogCtrlTest, SelectedRowsAsTabSeparatedLines)
{
    MakePage();
    CLogCtrl<CTestListPage>* list = page->GetList();
    // With nothing selected the text is empty, its length is 0 and copying reports false.
    EXPECT_EQ(list->GetSelectedText(), "");
    EXPECT_EQ(list->GetSelectedTextLength(), 0u);
    EXPECT_FALSE(list->CopySelectedText());
    Select({3, 1});
    // The empty cell of row 3 leaves two tabs in a row, so the later columns keep their place. The
    // last line ends with a newline too.
    const wxString text = "udp\t192.168.1.10\t53\tUNREPLIED\nicmp\t192.168.1.20\t\tASSURED\n";
    EXPECT_EQ(list->GetSelectedText(), text);
    EXPECT_EQ(list->GetSelectedTextLength(), text.length());
}

TEST_F(LogCtrlTest, ControlCCopiesTheSelectedRows)
{
    MakePage();
    ASSERT_TRUE(guitest::ShowAndSettle(frame));
    CLogCtrl<CTestListPage>* list = page->GetList();
    Select({0, 4});
    // The simulated key goes to the window that has the focus, so the list must have it before
    // Ctrl+C is sent.
    list->SetFocus();
    guitest::ProcessEvents();
    wxUIActionSimulator sim;
    sim.Char('c', wxMOD_CONTROL);
    wxString copied;
    // The key press is handled some time after it was sent, and the clipboard may be busy. A
    // failed Open or an empty text therefore means another try, and the clipboard is closed after
    // each successful Open so that the next one can work.
    EXPECT_TRUE(guitest::WaitFor([&] {
        if (!wxTheClipboard->Open())
            return false;
        wxTextDataObject data;
        if (wxTheClipboard->IsSupported(wxDF_UNICODETEXT) && wxTheClipboard->GetData(data))
            copied = data.GetText();
        wxTheClipboard->Close();
        return !copied.empty();
    }));
    EXPECT_EQ(copied, "tcp\t10.0.0.7\t80\tESTABLISHED\ngre\t9.9.9.9\t1723\tabc\n");
}

TEST_F(LogCtrlTest, ARealMouseDragStartsOneDragAfterAOnePixelMove)
{
    MakePage();
    ASSERT_TRUE(guitest::ShowAndSettle(frame));
    CLogCtrl<CTestListPage>* list = page->GetList();
    std::vector<wxString> drags;
    // The runner takes the place of the toolkit's drag and only notes the text, so the test can
    // count the drags and keeps control of the mouse.
    list->SetDragRunner([&](wxTextDataObject& data) { drags.push_back(data.GetText()); });
    Select({2});
    guitest::ProcessEvents();
    wxUIActionSimulator sim;
    const wxPoint at = RowPoint(2);

    // pressing and letting go without a move starts none
    sim.MouseMove(at);
    guitest::ProcessEvents();
    sim.MouseDown();
    guitest::ProcessEvents();
    sim.MouseUp();
    guitest::ProcessEvents();
    EXPECT_TRUE(drags.empty());
    // Pressing on a row that is already selected leaves the selection as it was, which the drag
    // below needs for its text.
    ASSERT_EQ(list->GetSelectedText(), "tcp\t172.16.0.1\t443\tTIME_WAIT\n");

    // one pixel with the button held starts one, with the selected rows
    sim.MouseDown();
    guitest::ProcessEvents();
    sim.MouseMove(at + wxPoint(1, 0));
    EXPECT_TRUE(guitest::WaitFor([&] { return !drags.empty(); }));
    // moving on with the button held starts no second one
    sim.MouseMove(at + wxPoint(3, 0));
    guitest::ProcessEvents();
    sim.MouseMove(at + wxPoint(6, 1));
    guitest::ProcessEvents();
    sim.MouseUp();
    guitest::ProcessEvents();
    ASSERT_EQ(drags.size(), 1u);
    EXPECT_EQ(drags[0], "tcp\t172.16.0.1\t443\tTIME_WAIT\n");

    // moving without the button starts none
    sim.MouseMove(at + wxPoint(10, 0));
    guitest::ProcessEvents();
    sim.MouseMove(at);
    guitest::ProcessEvents();
    EXPECT_EQ(drags.size(), 1u);

    // the next press drags again, with the same data object
    sim.MouseDown();
    // The release ended the earlier drag, so a new press can start another. This time the pixel
    // moved is vertical, which counts as well.
    guitest::ProcessEvents();
    sim.MouseMove(at + wxPoint(0, 1));
    EXPECT_TRUE(guitest::WaitFor([&] { return drags.size() == 2; }));
    sim.MouseUp();
    guitest::ProcessEvents();
    EXPECT_EQ(drags.size(), 2u);
}

TEST_F(LogCtrlTest, OneColumnFollowsTheClientWidthOthersKeepTheirs)
{
    CTestListPage::Options one;
    one.columns = 1;
    one.search = false;
    MakePage(one);
    ASSERT_TRUE(guitest::ShowAndSettle(frame));
    CLogCtrl<CTestListPage>* list = page->GetList();
    // The frame starts 600 wide, so the first size makes the column narrower and the second makes
    // it wider.
    for (const wxSize& size : {wxSize(500, 300), wxSize(700, 350)})
    {
        frame->SetSize(size);
        // The column is adjusted when the size event arrives, so the check waits for the two
        // widths to become equal.
        EXPECT_TRUE(guitest::WaitFor([&] { return list->GetColumnWidth(0) == list->GetClientSize().GetWidth(); }))
            << list->GetColumnWidth(0) << " " << list->GetClientSize().GetWidth();
    }

    // The first page must go before a second one is made in the same frame. This leaves page and
    // list pointing to destroyed windows; MakePage and the line after it set them again.
    frame->DestroyChildren();
    frame->SetSizer(nullptr);
    MakePage();
    list = page->GetList();
    frame->SetSize(wxSize(640, 400));
    guitest::ProcessEvents();
    // Four columns of 110 take 440 pixels, less than either frame width, and still they are not
    // stretched.
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(list->GetColumnWidth(c), 110) << c;
    frame->SetSize(wxSize(520, 300));
    guitest::ProcessEvents();
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(list->GetColumnWidth(c), 110) << c;
}

TEST_F(LogCtrlTest, RightClickReachesOnlyTheRowMenuHook)
{
    MakePage();
    ASSERT_TRUE(guitest::ShowAndSettle(frame));
    int pageEvents = 0;
    // The three handlers count what gets past the list: its right click event at the page, and the
    // context menu event at the page and the frame.
    page->Bind(wxEVT_LIST_ITEM_RIGHT_CLICK, [&](wxListEvent&) { ++pageEvents; });
    page->Bind(wxEVT_CONTEXT_MENU, [&](wxContextMenuEvent&) { ++pageEvents; });
    frame->Bind(wxEVT_CONTEXT_MENU, [&](wxContextMenuEvent&) { ++pageEvents; });
    wxUIActionSimulator sim;
    sim.MouseMove(RowPoint(1));
    guitest::ProcessEvents();
    sim.MouseClick(wxMOUSE_BTN_RIGHT);
    guitest::ProcessEvents();
    // That nothing comes can only be seen by waiting a while, so a late event gets time to arrive.
    testutil::SleepMs(100);
    guitest::ProcessEvents();
    EXPECT_EQ(pageEvents, 0);

    // the port-forwarding page's menu: the row clicked, and still nothing behind the list
    std::vector<long> menus;
    page->GetList()->SetRowMenuHook([&](long row) { menus.push_back(row); });
    sim.MouseMove(RowPoint(3));
    guitest::ProcessEvents();
    sim.MouseClick(wxMOUSE_BTN_RIGHT);
    EXPECT_TRUE(guitest::WaitFor([&] { return !menus.empty(); }));
    EXPECT_EQ(menus, std::vector<long>{3});
    EXPECT_EQ(pageEvents, 0);
}

TEST_F(LogCtrlTest, DroppedTextGoesToTheOwner)
{
    MakePage();
    CLogCtrl<CTestListPage>* list = page->GetList();
    EXPECT_EQ(list->GetTextDropTarget(), nullptr);
    list->AcceptTextDrops();
    ASSERT_NE(list->GetTextDropTarget(), nullptr);
    // The target handed out is the one installed in the window, so calling it directly takes the
    // same way as a real drop.
    EXPECT_EQ(list->GetDropTarget(), list->GetTextDropTarget());
    const wxString text = "00:11:22:33:44:55\tx\n66:77:88:99:AA:BB\n";
    EXPECT_TRUE(list->GetTextDropTarget()->OnDropText(3, 4, text));
    // The owner's answer becomes the result of the drop. The refused text has still been passed to
    // it, as the last check shows.
    page->acceptDrops = false;
    EXPECT_FALSE(list->GetTextDropTarget()->OnDropText(0, 0, "y"));
    EXPECT_EQ(page->dropped, (std::vector<wxString>{text, "y"}));
}

TEST_F(LogCtrlTest, ColumnClicksSortBothWaysAddressesAsNumbers)
{
    MakePage();
    CLogCtrl<CTestListPage>* list = page->GetList();
    auto column = [&](int c) {
        std::vector<std::string> out;
        for (long r = 0; r < list->GetItemCount(); ++r)
            out.push_back(list->GetItemText(r, c).ToStdString());
        return out;
    };
    // The header click is sent as an event, so no mouse and no shown window are needed.
    wxListEvent click(wxEVT_LIST_COL_CLICK, list->GetId());
    click.SetEventObject(list);
    click.m_col = 1;
    list->GetEventHandler()->ProcessEvent(click);
    EXPECT_EQ(column(1), (std::vector<std::string>{"192.168.1.20", "192.168.1.10", "172.16.0.1", "10.0.0.7", "9.9.9.9"}));
    list->GetEventHandler()->ProcessEvent(click);
    EXPECT_EQ(column(1), (std::vector<std::string>{"9.9.9.9", "10.0.0.7", "172.16.0.1", "192.168.1.10", "192.168.1.20"}));
    click.m_col = 3;
    list->GetEventHandler()->ProcessEvent(click);
    // Each click reverses one direction shared by the columns, so the third is descending again
    // although the column is new. Case counts: lower case "abc" ranks above the upper case words.
    EXPECT_EQ(column(3), (std::vector<std::string>{"abc", "UNREPLIED", "TIME_WAIT", "ESTABLISHED", "ASSURED"}));
}

// A real drag with the toolkit's drop source, from one list onto another that takes
// dropped text: the target's owner gets the selected rows.
TEST_F(LogCtrlTest, RowsDraggedOntoAListThatTakesText)
{
    wxPanel* both = new wxPanel(frame);
    CTestListPage::Options options;
    options.search = false;
    CTestListPage* source = new CTestListPage(both, nullptr, options);
    source->SetRows(FiveRows());
    // The two lists share a parent, so the second gets an id of its own.
    options.listId = 8100;
    CTestListPage* target = new CTestListPage(both, nullptr, options);
    target->GetList()->AcceptTextDrops();
    wxBoxSizer* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(source, 1, wxEXPAND);
    row->Add(target, 1, wxEXPAND);
    both->SetSizer(row);
    wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(both, 1, wxEXPAND);
    frame->SetSizer(sizer);
    frame->SetSize(wxSize(900, 360));
    frame->Layout();
    ASSERT_TRUE(guitest::ShowAndSettle(frame));
    // Select and RowPoint work on the page member, which has to be the source list here because
    // MakePage was not used.
    page = source;
    Select({1, 3});
    guitest::ProcessEvents();

    wxUIActionSimulator sim;
    const wxPoint from = RowPoint(1);
    const wxPoint to = target->GetList()->GetScreenRect().GetPosition() + wxPoint(100, 120);
    // moves and the release happen while the drag runs its own loop
    int step = 0;
    wxTimer timer;
    // The first ten ticks each move a tenth of the way: at step 4 the pointer is half way across.
    // Steps 10 and 11 do nothing, so the target can take notice of the pointer, and step 12 lets
    // go. At 40 ms a tick the release comes after about 520 ms.
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (step < 10)
            sim.MouseMove(from + (to - from) * (step + 1) / 10);
        else if (step == 12)
            sim.MouseUp();
        ++step;
    });
    sim.MouseMove(from);
    guitest::ProcessEvents();
    sim.MouseDown();
    guitest::ProcessEvents();
    timer.Start(40);
    sim.MouseMove(from + wxPoint(1, 0));
    // Ends as soon as the text has arrived. If no drop happens it gives up after 41 ticks, about
    // 1.6 seconds, or at the latest after 8 seconds.
    EXPECT_TRUE(guitest::WaitFor([&] { return !target->dropped.empty() || step > 40; }, 8000));
    timer.Stop();
    // Releases the button once more in case the drag ended without the timer doing it, so that it
    // does not stay pressed for later tests.
    sim.MouseUp();
    guitest::ProcessEvents();
    ASSERT_EQ(target->dropped.size(), 1u);
    EXPECT_EQ(target->dropped[0], "udp\t192.168.1.10\t53\tUNREPLIED\nicmp\t192.168.1.20\t\tASSURED\n");
    // the rows stay where they were
    EXPECT_EQ(source->GetList()->GetItemCount(), 5);
}
