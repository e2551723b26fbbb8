// The please-wait box: its form, its pulse and Skip; the main window that shows it while
// a command set goes to the router, replaces it, and destroys it when the result comes,
// also from inside the box's own pulse; and the whole run against the scripted ADSL
// router behind busybox telnetd.

#include "ui/progressdlg.h"

#include "mainwndtestutil.h"

#include "peers/peerrouter.h"
#include "peers/testutil.h"
#include "session/linkevents.h"
#include "ui/guitest.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/display.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
const char kMessage[] = "Operation in progress, sending commands to the router";
// One ADSL setting for the adslctl tool of the scripted router.
const char kExecSet[] = "<exec><exec_item id=\"l\" value=\"true\">--mod l</exec_item></exec>";

// The boxes that exist (shown, hidden or waiting to be destroyed).
std::vector<CProgressDlg*> Boxes()
{
    std::vector<CProgressDlg*> out;
    // A box on which Destroy() was called stays in wxTopLevelWindows until it is really deleted,
    // so counting right after a replacement can still find the old one.
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* box = dynamic_cast<CProgressDlg*>(w))
            out.push_back(box);
    return out;
}

// Looks at direct children only. A second button is reported as a failure, and null comes back
// when there is none, so callers assert on the result.
wxButton* OnlyButton(wxWindow* box)
{
    wxButton* found = nullptr;
    for (wxWindow* child : box->GetChildren())
        if (auto* button = dynamic_cast<wxButton*>(child))
        {
            EXPECT_EQ(found, nullptr) << "one button";
            found = button;
        }
    return found;
}

// A real click in the middle of a button.
void Press(wxWindow* button)
{
    wxUIActionSimulator sim;
    // The simulator takes screen coordinates. Events run between the move and the click so that
    // the button knows the pointer is over it before the press; the click itself is still
    // unhandled on return, so callers wait for its effect.
    sim.MouseMove(button->GetScreenRect().GetPosition() + button->GetSize() / 2);
    guitest::ProcessEvents();
    sim.MouseClick();
}

class ProgressDlgTest : public CGuiTest
{
protected:
    void SetUp() override
    {
        CGuiTest::SetUp();
        // A skip in the base SetUp only leaves that function, so it has to be tested here before
        // any window is made.
        if (IsSkipped())
            return;
        loop = std::make_unique<guitest::CActiveLoop>();
        frame = new wxFrame(nullptr, wxID_ANY, "owner", wxPoint(40, 40), wxSize(400, 300));
        ASSERT_TRUE(guitest::ShowAndSettle(frame));
    }
    void TearDown() override
    {
        // The frame is null after a skipped SetUp. The loop is reset last, so it is still there
        // while the base class cleans up.
        if (frame)
            frame->Destroy();
        CGuiTest::TearDown();
        loop.reset();
    }

    std::unique_ptr<guitest::CActiveLoop> loop;
    wxFrame* frame = nullptr;
};
} // namespace

TEST_F(ProgressDlgTest, APulsingApplicationModalBoxThatSkipOnlyHides)
{
    CProgressDlg* box = new CProgressDlg(frame, kMessage);
    // Becomes null when the box is deleted, which a raw pointer could not show.
    wxWeakRef<CProgressDlg> ref(box);
    EXPECT_TRUE(box->IsShown());
    EXPECT_EQ(box->GetParent(), frame);
    EXPECT_EQ(box->GetTitle(), "Please wait");
    EXPECT_EQ(box->GetMessage(), kMessage);
    EXPECT_EQ(box->GetRange(), 100);
    EXPECT_EQ(box->GetMinSize(), wxSize(300, 20));
    EXPECT_FALSE(frame->IsEnabled()) << "application-modal: the other windows take no input";
    EXPECT_TRUE(box->IsPulsing());
    int ticks = 0;
    box->Bind(wxEVT_TIMER, [&ticks](wxTimerEvent& event) {
        ++ticks;
        // This handler runs before those bound earlier; Skip() passes the tick on to them, so
        // counting doesn't take the pulse away from the box.
        event.Skip();
    });
    EXPECT_TRUE(guitest::WaitFor([&] { return ticks >= 3; }));

    ASSERT_TRUE(guitest::ShowAndSettle(box));
    // In the middle of the screen.
    const wxRect screen = wxDisplay(wxDisplay::GetFromWindow(box)).GetClientArea();
    // Half the size added to the top left corner gives the centre. On a 1280 x 1024 client area at
    // the origin, x may lie from 610 to 670 and y from 482 to 542.
    const wxPoint middle = box->GetScreenRect().GetPosition() + box->GetSize() / 2;
    EXPECT_NEAR(middle.x, screen.x + screen.width / 2, 30);
    EXPECT_NEAR(middle.y, screen.y + screen.height / 2, 30);

    wxButton* skip = OnlyButton(box);
    ASSERT_NE(skip, nullptr);
    EXPECT_EQ(skip->GetLabelText(), "Skip");
    Press(skip);
    EXPECT_TRUE(guitest::WaitFor([&] { return !box->IsShown(); })) << "Skip hides the box";
    EXPECT_FALSE(box->IsPulsing());
    EXPECT_TRUE(frame->IsEnabled()) << "a hidden box leaves the window usable";
    ASSERT_TRUE(ref) << "hidden, not destroyed";
    // Finish comes here on a box that Skip has already hidden, so it has to cope with a pulse that
    // is stopped and windows that are enabled again.
    box->Finish();
    box->Destroy();
    EXPECT_TRUE(guitest::WaitFor([&] { return !ref; }));
}

// Finish alone must enable the owner, before any Destroy. The last check makes sure that the later
// deletion doesn't disable it again.
TEST_F(ProgressDlgTest, FinishGivesTheOtherWindowsBackAndStopsThePulse)
{
    CProgressDlg* box = new CProgressDlg(frame, kMessage);
    wxWeakRef<CProgressDlg> ref(box);
    EXPECT_FALSE(frame->IsEnabled());
    box->Finish();
    EXPECT_TRUE(frame->IsEnabled());
    EXPECT_FALSE(box->IsPulsing());
    box->Destroy();
    EXPECT_TRUE(guitest::WaitFor([&] { return !ref; }));
    EXPECT_TRUE(frame->IsEnabled());
}

namespace
{
// The main window as the program runs it: its event loop active.
class CMainWndProgressTest : public CMainWndTest
{
protected:
    // Derived members are destroyed before the base destructor runs, so without this the loop
    // would be gone before the window. Close() comes first to take the window down while its loop
    // is still active.
    ~CMainWndProgressTest() override
    {
        Close();
        loop.reset();
    }
    void SetUp() override
    {
        CMainWndTest::SetUp();
        if (!IsSkipped())
            loop = std::make_unique<guitest::CActiveLoop>();
    }

    // The window on the screen with a link worker (fake unless real).
    void Start(bool real = false, int port = 23)
    {
        // Only the fake run stores its own address, and only there does port count. A test with a
        // real worker must store its connection before it calls Start.
        if (!real)
            StoreConnection(wxS("10.0.0.1"), port);
        Make(!real);
        // (on the screen first: a started window is slow to settle in the sanitizer builds)
        ASSERT_TRUE(guitest::ShowAndSettle(frame.get()));
        frame->Start();
    }
    // Only queues the event that tells the window to look for results; it carries no result, and
    // nothing happens until events are processed.
    void PostResultEvent() { wxPostEvent(frame.get(), wxThreadEvent(wxEVT_LINK_RESULT, 0)); }

    std::unique_ptr<guitest::CActiveLoop> loop;
};

// Keeps the link's results from the window until released.
class CResultHold : public wxEventFilter
{
public:
    // Event filters are global to the program, so this one must be removed before the object dies;
    // the destructor does it through Release.
    CResultHold() { wxEvtHandler::AddFilter(this); }
    ~CResultHold() override { Release(); }
    void Release()
    {
        // The flag makes Release harmless when called twice, as happens when a test releases and
        // the destructor follows.
        if (m_added)
            wxEvtHandler::RemoveFilter(this);
        m_added = false;
    }
    int FilterEvent(wxEvent& event) override
    {
        // Event_Processed ends the handling before the window sees the event. The event is
        // dropped, not kept for later, so a test has to post a new one after Release.
        return event.GetEventType() == wxEVT_LINK_RESULT ? Event_Processed : Event_Skip;
    }

private:
    bool m_added = true;
};
} // namespace

TEST_F(CMainWndProgressTest, ANewBoxReplacesTheShownOneAndCloseDestroysIt)
{
    Start();
    frame->ShowProgress(wxS("first"));
    ASSERT_EQ(Boxes().size(), 1u);
    wxWeakRef<CProgressDlg> first(Boxes()[0]);
    EXPECT_EQ(first->GetMessage(), "first");
    EXPECT_FALSE(frame->IsEnabled());

    frame->ShowProgress(wxS("second"));
    // Both boxes may exist until the old one is deleted, so the count of one is checked only after
    // this wait.
    EXPECT_TRUE(guitest::WaitFor([&] { return !first; })) << "the first box is destroyed";
    ASSERT_EQ(Boxes().size(), 1u);
    wxWeakRef<CProgressDlg> second(Boxes()[0]);
    EXPECT_EQ(second->GetMessage(), "second");
    EXPECT_TRUE(second->IsShown());
    EXPECT_TRUE(second->IsPulsing());
    // Deleting the first box must not enable the owner while the second one is still up.
    EXPECT_FALSE(frame->IsEnabled());

    frame->CloseProgress();
    EXPECT_TRUE(frame->IsEnabled()) << "at once, before the box is gone";
    EXPECT_TRUE(guitest::WaitFor([&] { return !second; }));
    frame->CloseProgress(); // nothing left to close
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(CMainWndProgressTest, TheCommandSetsResultPassClosesTheBox)
{
    Start();
    frame->GetLogic().SendExecXml(wxString(kExecSet), true);
    ASSERT_EQ(Boxes().size(), 1u);
    wxWeakRef<CProgressDlg> box(Boxes()[0]);
    EXPECT_EQ(box->GetMessage(), kMessage);
    // Empties the fake worker's queue; the set itself must be the last command in it.
    const std::vector<CCommand> sent = last->Take();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back().m_code, CMD_ADSL_EXEC);

    last->Result(CMD_ADSL_EXEC, 0, std::string(), 0, 2);
    PostResultEvent();
    EXPECT_TRUE(guitest::WaitFor([&] { return !box; }));
    EXPECT_TRUE(frame->IsEnabled());
}

TEST_F(CMainWndProgressTest, ClosedFromInsideTheBoxsOwnPulse)
{
    Start();
    frame->ShowProgress(wxString(kMessage));
    ASSERT_EQ(Boxes().size(), 1u);
    CProgressDlg* box = Boxes()[0];
    wxWeakRef<CProgressDlg> ref(box);
    // A timer due while the box pulses: the pulse dispatches it, and it closes the box.
    int closes = 0;
    wxTimer closer;
    closer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        ++closes;
        frame->CloseProgress();
    });
    closer.StartOnce(1);
    // Sleeps without running events, so the one-shot timer is overdue but not yet dispatched when
    // Tick starts.
    testutil::SleepMs(50);
    box->Tick();
    // No events run between Tick and this check, so a count of 1 proves that CloseProgress ran
    // inside Tick. The box must therefore outlive that call and be deleted later.
    EXPECT_EQ(closes, 1) << "closed inside the pulse";
    EXPECT_TRUE(guitest::WaitFor([&] { return !ref; }));
    EXPECT_TRUE(frame->IsEnabled());
}

TEST_F(CMainWndProgressTest, TheWindowGoesWithItsBoxShown)
{
    Start();
    frame->ShowProgress(wxString(kMessage));
    ASSERT_EQ(Boxes().size(), 1u);
    wxWeakRef<CProgressDlg> box(Boxes()[0]);
    Close();
    // Checked without a wait: the box has to be gone by the time Close returns.
    EXPECT_FALSE(box);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(CMainWndProgressTest, ShownWhileTheScriptedADSLRouterGetsTheSetSkipHidesItAndTheResultClosesIt)
{
    CPeerRouter router(false, "adsl-prog");
    if (!router.Start())
        GTEST_SKIP() << router.Reason();
    StoreConnection(wxS("127.0.0.1"), router.Port(), router.Proto(), router.User(), router.Password());
    Start(true);
    ASSERT_TRUE(guitest::WaitFor([this] { return !frame->GetLogic().GetADSLUIDescription().empty(); }, 60000))
        << Title() << "\n" << router.DaemonLog();

    // Made after the connection, which needs the results, and before the send, so that a quick
    // answer can't close the box before Skip is clicked.
    CResultHold hold;
    frame->GetLogic().SendExecXml(wxString(kExecSet), true);
    ASSERT_EQ(Boxes().size(), 1u);
    CProgressDlg* box = Boxes()[0];
    wxWeakRef<CProgressDlg> ref(box);
    EXPECT_FALSE(frame->IsEnabled());
    ASSERT_TRUE(guitest::ShowAndSettle(box));
    wxButton* skip = OnlyButton(box);
    ASSERT_NE(skip, nullptr);
    Press(skip);
    // The raw pointer can be used here because the held results can't destroy the box meanwhile.
    ASSERT_TRUE(guitest::WaitFor([&] { return !box->IsShown(); }));
    EXPECT_TRUE(frame->IsEnabled());
    // The set still goes to the router while the box is hidden.
    EXPECT_TRUE(guitest::WaitFor([&] { return router.Received().find("adslctl configure --mod l") != std::string::npos; },
                                 30000))
        << router.Received();
    ASSERT_TRUE(ref) << "hidden until the result";

    hold.Release();
    // The events that came during the hold were dropped, so one is posted by hand. If the result
    // isn't in yet, its own event now gets through, hence the long wait.
    PostResultEvent();
    EXPECT_TRUE(guitest::WaitFor([&] { return !ref; }, 30000)) << "the result destroys the hidden box";
    EXPECT_TRUE(frame->IsEnabled());
}
