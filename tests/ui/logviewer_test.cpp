// The application-log viewer: the cells of log entries (reaction entries among them),
// the window opened from the main window's command, live updates, sorting both ways with
// entries added later, closing and opening again, and the log's end while it is open.

#include "mainwndtestutil.h"

#include "core/property.h"
#include "logic/pollingtask.h"
#include "pages/logdataprovider.h"
#include "pages/logviewer.h"
#include "ui/mainwndids.h"
#include "ui/searchpanel.h"

#include <wx/button.h>
#include <wx/datetime.h>
#include <wx/listctrl.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace
{
// A picture for a person to look at, in $VELMORA_UI_SHOTS when set.
void SaveShot(wxWindow* window, const std::string& name)
{
    const char* dir = std::getenv("VELMORA_UI_SHOTS");
    // An unset variable and an empty one both mean that no picture is wanted, and then nothing is
    // grabbed.
    if (dir && *dir)
    {
        EXPECT_TRUE(guitest::SaveScaledPng(guitest::GrabScreen(window->GetScreenRect()), 1,
                                           std::string(dir) + "/" + name + ".png"));
    }
}

TEST(LogDataProviderTest, CellsOfTextStatusAndReactionEntries)
{
    std::vector<CAppLogEntry> entries(4);
    entries[0] = CAppLogEntry(wxS("Program started"));
    entries[1] = CAppLogEntry(wxS("Connections: 12"));
    // The flag alone turns the source of a text entry from "Application" into "Status".
    entries[1].m_status = true;
    // An entry made from a property and a reaction has no text of its own: its source cell is the
    // property's name and its event cell "Do " with the reaction's name.
    entries[2] = CAppLogEntry(PROP_MEMORY, REACT_REBOOT);
    entries[3] = CAppLogEntry(PROP_NAT, REACT_FLUSH);
    const time_t at = 1700000000;
    // One fixed time for the four entries, so a single expected string serves each row.
    for (CAppLogEntry& e : entries)
        e.m_time = at;
    const CLogDataProvider provider(&entries);
    // The format depends on the locale, so the expected text is made the same way instead of being
    // written out.
    const wxString time = wxDateTime(at).Format(wxS("%c"));
    const struct
    {
        long row;
        const char* source;
        const char* event;
    } cases[] = {
        {0, "Application", "Program started"},
        {1, "Status", "Connections: 12"},
        {2, "Memory", "Do Reboot"},
        {3, "NAT", "Do Flush"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(provider.GetItemText(c.row, 0), time) << c.row;
        EXPECT_EQ(provider.GetItemText(c.row, 1).ToStdString(), c.source) << c.row;
        EXPECT_EQ(provider.GetItemText(c.row, 2).ToStdString(), c.event) << c.row;
    }
    EXPECT_EQ(provider.GetVisibleRowCount(), 4u);
    EXPECT_EQ(provider.GetItemImage(0, 8000), -1);
    // past the rows and columns
    EXPECT_TRUE(provider.GetItemText(4, 1).empty());
    // Rows and columns outside the log give an empty text, and a negative row is one of them. A
    // provider without a log, as below, counts no rows.
    EXPECT_TRUE(provider.GetItemText(-1, 1).empty());
    EXPECT_TRUE(provider.GetItemText(0, 3).empty());
    EXPECT_EQ(CLogDataProvider(nullptr).GetVisibleRowCount(), 0u);
}

// The tests drive the main window's logic and read the result from the viewer's list. The viewer
// is looked up through the log each time it is needed, because closing destroys it and opening
// makes a new one.
class LogViewerTest : public CMainWndTest
{
protected:
    void SetUp() override
    {
        CMainWndTest::SetUp();
        if (IsSkipped())
            return;
        Make();
    }

    CGUILogic& Logic() { return frame->GetLogic(); }
    // Null when the log has no view, which is how the tests see that the viewer is closed.
    CLogViewer* Viewer() { return dynamic_cast<CLogViewer*>(Logic().GetAppLog().GetView()); }
    // Goes through the main window's command as a user would. The result can be null, so callers
    // check it before use.
    CLogViewer* Open()
    {
        Command(ID_SHOW_LOG);
        CLogViewer* viewer = Viewer();
        if (viewer)
            guitest::ShowAndSettle(viewer);
        return viewer;
    }
    // A reaction as the level check runs it.
    void React(int property, int reaction)
    {
        // Only the property and its alarm reaction are filled in; these two decide the source and
        // the event text of the new entry.
        CPollingTask task;
        task.m_propertyId = property;
        task.m_property.m_alarmReaction = reaction;
        Logic().DoReaction(task, false);
    }
    // One column of what the list shows, row by row.
    static std::vector<std::string> Shown(CLogViewer* viewer, int column)
    {
        std::vector<std::string> out;
        for (long r = 0; r < viewer->GetList()->GetItemCount(); ++r)
            out.push_back(viewer->GetList()->GetItemText(r, column).ToStdString());
        return out;
    }
    static int OpenViewers()
    {
        int n = 0;
        // A closed window stays in the toolkit's list until its delayed deletion has been carried
        // out. Windows already waiting for it are left out, so only viewers that are really open
        // count.
        for (wxWindow* w : wxTopLevelWindows)
            if (dynamic_cast<CLogViewer*>(w) && !wxPendingDelete.Member(w))
                ++n;
        return n;
    }
    // Sends the header event straight to the list, so the result does not depend on where the
    // mouse is.
    static void ClickHeader(CLogViewer* viewer, int column)
    {
        wxListEvent event(wxEVT_LIST_COL_CLICK, CLogViewer::ID_LIST);
        event.SetEventObject(viewer->GetList());
        event.m_col = column;
        viewer->GetList()->GetEventHandler()->ProcessEvent(event);
    }
    // Entries with these texts, one second apart, the first the oldest.
    void AddAged(const std::vector<const char*>& texts)
    {
        // The entries get the time at which they are added, which may be the same second for all
        // of them, so the times are set by hand below.
        for (const char* t : texts)
            Logic().AddAppLogEntry(CAppLogEntry(wxString::FromUTF8(t)));
        const int64_t now = std::time(nullptr);
        // Three texts get the ages 103, 102 and 101 seconds. The extra 100 keeps them older than
        // whatever a test adds afterwards.
        int64_t age = static_cast<int64_t>(texts.size()) + 100;
        for (CAppLogEntry& e : Logic().GetAppLog().GetEntries())
            e.m_time = now - age--;
        // The times were changed directly in the entries, so the log has to be sorted by time
        // again.
        Logic().SortAppLog(0);
    }
};

TEST_F(LogViewerTest, ShowLogOpensOneViewerWithTheLogsColumnsAndASecondCommandRaisesIt)
{
    // Logged before the viewer exists, so the window must show entries that were already there
    // when it opens.
    React(PROP_MEMORY, REACT_REBOOT);
    ASSERT_TRUE(Enabled(ID_SHOW_LOG));
    CLogViewer* viewer = Open();
    ASSERT_TRUE(viewer);
    EXPECT_EQ(viewer->GetTitle(), "Application Log");
    // Without a parent it can lie behind the main window and is not destroyed along with it by the
    // toolkit.
    EXPECT_EQ(viewer->GetParent(), nullptr) << "a window of its own";
    EXPECT_FALSE(viewer->IsModal());
    EXPECT_TRUE(viewer->HasFlag(wxRESIZE_BORDER));
    wxListCtrl* list = viewer->GetList();
    EXPECT_EQ(list->GetId(), 8000);
    ASSERT_EQ(list->GetColumnCount(), 3);
    const char* titles[] = {"Time", "Source", "Event"};
    for (int c = 0; c < 3; ++c)
    {
        wxListItem item;
        item.SetMask(wxLIST_MASK_TEXT);
        list->GetColumn(c, item);
        EXPECT_EQ(item.GetText(), titles[c]);
    }
    // Time at least 120 and as wide as its text, Source 100, Event at least 260 and the
    // rest of the width.
    EXPECT_GE(list->GetColumnWidth(0), 120);
    // Strictly wider than the text, which leaves room for the margins of the cell.
    EXPECT_GT(list->GetColumnWidth(0), list->GetTextExtent(list->GetItemText(0, 0)).GetWidth());
    EXPECT_EQ(list->GetColumnWidth(1), 100);
    EXPECT_GE(list->GetColumnWidth(2), 260);
    // The three widths add up to the client width, so there is neither an empty strip on the right
    // nor a need to scroll sideways.
    EXPECT_EQ(list->GetColumnWidth(0) + list->GetColumnWidth(1) + list->GetColumnWidth(2),
              list->GetClientSize().GetWidth());
    viewer->SetSize(wxSize(900, 600));
    // The column is adjusted after the resize has been handled, so the sum is checked until it
    // fits.
    ASSERT_TRUE(guitest::WaitFor([&] {
        return list->GetColumnWidth(0) + list->GetColumnWidth(1) + list->GetColumnWidth(2) ==
               list->GetClientSize().GetWidth();
    })) << "the event column follows a wider window";
    wxButton* close = dynamic_cast<wxButton*>(viewer->FindWindow(wxID_OK));
    ASSERT_TRUE(close);
    EXPECT_EQ(close->GetLabel(), "Close");
    EXPECT_EQ(Shown(viewer, 1), (std::vector<std::string>{"Memory"}));
    EXPECT_EQ(Shown(viewer, 2), (std::vector<std::string>{"Do Reboot"}));
    EXPECT_FALSE(Enabled(ID_SHOW_LOG)) << "disabled while the viewer is open";

    // The logic asked again (the command reaches it anyway): the same window, in front.
    Logic().ShowLogViewer();
    // The pointer is unchanged and only one viewer exists, so the open window was used again and
    // not replaced.
    EXPECT_EQ(Viewer(), viewer);
    EXPECT_EQ(OpenViewers(), 1);
    EXPECT_TRUE(viewer->IsShown());
}

TEST_F(LogViewerTest, ReactionEntriesAppearWhileTheViewerIsOpenAndASearchHitIsForgotten)
{
    CLogViewer* viewer = Open();
    ASSERT_TRUE(viewer);
    // The log may already hold entries, so the new ones are counted from here and read from the
    // end of the list.
    const long before = viewer->GetList()->GetItemCount();
    React(PROP_NAT, REACT_FLUSH);
    React(PROP_CPU, REACT_REBOOT);
    React(PROP_ROUTING, REACT_NONE); // nothing to log
    // Three reactions but two new rows: REACT_NONE leaves no entry.
    ASSERT_EQ(viewer->GetList()->GetItemCount(), before + 2);
    std::vector<std::string> sources = Shown(viewer, 1), events = Shown(viewer, 2);
    EXPECT_EQ(std::vector<std::string>(sources.end() - 2, sources.end()), (std::vector<std::string>{"NAT", "CPU"}));
    EXPECT_EQ(std::vector<std::string>(events.end() - 2, events.end()),
              (std::vector<std::string>{"Do Flush", "Do Reboot"}));

    // a reboot with a reason shows the reason
    Logic().Reboot(wxS("Router rebooted by User."));
    events = Shown(viewer, 2);
    EXPECT_EQ(events.back(), "Router rebooted by User.");
    EXPECT_EQ(Shown(viewer, 1).back(), "Application");

    const int hit = viewer->Find(wxS("Do Flush"), 2, 0);
    // The flush was the first entry added, so it sits in the row whose number is the earlier
    // count.
    EXPECT_EQ(hit, before);
    EXPECT_EQ(viewer->GetHitRow(), hit);
    // A new entry can be sorted in above the hit, and a remembered row number would then point to
    // another entry.
    Logic().AddAppLogEntry(CAppLogEntry(wxS("Port Forward rules applied")));
    EXPECT_EQ(viewer->GetHitRow(), -1) << "the rows may have moved";
    EXPECT_EQ(Shown(viewer, 2).back(), "Port Forward rules applied");
    // Never true, so this just handles events for half a second and lets the list finish painting
    // before the picture is taken.
    guitest::WaitFor([] { return false; }, 500);
    SaveShot(viewer, "logviewer-reactions");
}

TEST_F(LogViewerTest, ClickingTimeSortsBothWaysAndEntriesAddedLaterKeepTheOrder)
{
    AddAged({"first", "second", "third"});
    CLogViewer* viewer = Open();
    ASSERT_TRUE(viewer);
    EXPECT_EQ(Shown(viewer, 2), (std::vector<std::string>{"first", "second", "third"}));

    // A real click on the "Time" header: the first click sorts descending.
    wxRect header = viewer->GetList()->GetScreenRect();
    wxUIActionSimulator sim;
    // The header is at the top of the list. Forty pixels in is well inside the time column, which
    // is at least 120 wide.
    sim.MouseMove(header.GetPosition() + wxPoint(40, 8));
    guitest::ProcessEvents();
    sim.MouseClick();
    ASSERT_TRUE(guitest::WaitFor([&] { return Logic().GetAppLog().IsSortDescending(); }));
    EXPECT_EQ(viewer->GetSortColumn(), 0);
    EXPECT_EQ(Shown(viewer, 2), (std::vector<std::string>{"third", "second", "first"}));
    Logic().AddAppLogEntry(CAppLogEntry(wxS("fourth")));
    // The new entry is the latest, so with descending order it belongs at the top and not at the
    // end.
    EXPECT_EQ(Shown(viewer, 2), (std::vector<std::string>{"fourth", "third", "second", "first"}));

    // A second click on the same column turns the order round; the next entry then goes to the
    // end.
    ClickHeader(viewer, 0);
    EXPECT_FALSE(Logic().GetAppLog().IsSortDescending());
    EXPECT_EQ(Shown(viewer, 2), (std::vector<std::string>{"first", "second", "third", "fourth"}));
    Logic().AddAppLogEntry(CAppLogEntry(wxS("fifth")));
    EXPECT_EQ(Shown(viewer, 2), (std::vector<std::string>{"first", "second", "third", "fourth", "fifth"}));

    // Event: text entries by text, one flag for all columns (now descending again)
    ClickHeader(viewer, 2);
    EXPECT_EQ(viewer->GetSortColumn(), 2);
    // By text, not by age: "third", "second", "fourth", "first", "fifth" is the alphabet
    // backwards.
    EXPECT_EQ(Shown(viewer, 2), (std::vector<std::string>{"third", "second", "fourth", "first", "fifth"}));
    Logic().AddAppLogEntry(CAppLogEntry(wxS("sixth")));
    // "sixth" goes between "third" and "second", so a new entry is placed by the column sorted
    // last and not by its time.
    EXPECT_EQ(Shown(viewer, 2), (std::vector<std::string>{"third", "sixth", "second", "fourth", "first", "fifth"}));
}

TEST_F(LogViewerTest, CloseDestroysTheViewerAndReopeningShowsTheSameLogFromTheStart)
{
    // Thirty-six entries, enough to make the list scroll; the check of the top row after reopening
    // would mean nothing otherwise.
    AddAged({"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p", "q", "r", "s",
             "t", "u", "v", "w", "x", "y", "z", "aa", "bb", "cc", "dd", "ee", "ff", "gg", "hh", "ii", "jj"});
    React(PROP_MEMORY, REACT_SCRIPT);
    // The weak reference becomes null when the window is destroyed. A window that was only hidden
    // would leave it set, so the waits below tell the two apart.
    wxWeakRef<CLogViewer> viewer = Open();
    ASSERT_TRUE(viewer);
    const std::vector<std::string> shown = Shown(viewer, 2);
    EXPECT_EQ(shown.back(), "Do Script");
    viewer->GetList()->EnsureVisible(viewer->GetList()->GetItemCount() - 1);
    guitest::ProcessEvents();
    // Makes sure the list really was scrolled, so that top row 0 after reopening shows a fresh
    // start.
    ASSERT_GT(viewer->GetList()->GetTopItem(), 0) << "scrolled down";

    // "Close", clicked for real
    wxButton* close = dynamic_cast<wxButton*>(viewer->FindWindow(wxID_OK));
    ASSERT_TRUE(close);
    wxUIActionSimulator sim;
    sim.MouseMove(close->GetScreenRect().GetPosition() + wxPoint(close->GetSize().x / 2, close->GetSize().y / 2));
    guitest::ProcessEvents();
    sim.MouseClick();
    ASSERT_TRUE(guitest::WaitFor([&] { return !viewer; })) << "destroyed, not hidden";
    // The log must let go of the destroyed window: the next entry is added with no view, and the
    // command can be used again.
    EXPECT_EQ(Logic().GetAppLog().GetView(), nullptr);
    EXPECT_TRUE(Enabled(ID_SHOW_LOG));
    Logic().AddAppLogEntry(CAppLogEntry(wxS("while closed")));

    viewer = Open();
    ASSERT_TRUE(viewer);
    std::vector<std::string> expected = shown;
    expected.push_back("while closed");
    // The entry added while no viewer was open is there as well, because the log holds the entries
    // and the window only shows them.
    EXPECT_EQ(Shown(viewer, 2), expected);
    EXPECT_EQ(viewer->GetList()->GetTopItem(), 0);

    // the close box, then Escape
    viewer->Close();
    ASSERT_TRUE(guitest::WaitFor([&] { return !viewer; }));
    EXPECT_EQ(Logic().GetAppLog().GetView(), nullptr);
    viewer = Open();
    ASSERT_TRUE(viewer);
    // With the focus in the list, the Escape key arrives there first and still has to close the
    // window.
    viewer->GetList()->SetFocus();
    guitest::ProcessEvents();
    sim.Char(WXK_ESCAPE);
    ASSERT_TRUE(guitest::WaitFor([&] { return !viewer; }));
    EXPECT_EQ(Logic().GetAppLog().GetView(), nullptr);
    EXPECT_EQ(OpenViewers(), 0);
}

TEST_F(LogViewerTest, TheViewerGoesWithTheMainWindow)
{
    // The viewer has no parent, so the toolkit does not remove it with the main window; the
    // program has to close it itself. The weak reference shows that it is really destroyed.
    wxWeakRef<CLogViewer> viewer = Open();
    ASSERT_TRUE(viewer);
    Close();
    ASSERT_TRUE(guitest::WaitFor([&] { return !viewer; }));
}
} // namespace
