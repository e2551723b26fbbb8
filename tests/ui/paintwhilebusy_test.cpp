// What the GUI thread lets through while it waits for a local network command.

#include "ui/paintwhilebusy.h"

#include "peers/testutil.h"
#include "ui/guitest.h"

#include <gtest/gtest.h>

#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/panel.h>

// Shows that PaintWhileBusy repaints a window but leaves queued thread events where they are. One
// such event and a repaint are requested together; the paint count must grow while the event count
// stays 0, and the normal event processing afterwards brings it to 1.
TEST_F(CGuiTest, PaintWhileBusyRepaintsButRunsNoWorkerEvent)
{
    // Outside an event loop it does nothing.
    PaintWhileBusy();

    wxGUIEventLoop loop;
    // Makes this loop the active one until the end of the test, since without an active loop
    // PaintWhileBusy does nothing.
    wxEventLoopActivator active(&loop);
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, wxS("busy"), wxDefaultPosition, wxSize(300, 200));
    wxPanel* panel = new wxPanel(frame);
    int paints = 0, workerEvents = 0;
    panel->Bind(wxEVT_PAINT, [&](wxPaintEvent& e) {
        ++paints;
        e.Skip();
    });
    frame->Bind(wxEVT_THREAD, [&](wxThreadEvent&) { ++workerEvents; });
    frame->Show();
    ASSERT_TRUE(guitest::WaitFor([&] { return paints > 0; }));

    const int before = paints;
    wxQueueEvent(frame, new wxThreadEvent(wxEVT_THREAD));
    panel->Refresh();
    bool repainted = false;
    // Tries up to 200 times, since one call need not bring the paint event.
    for (int i = 0; i < 200 && !repainted; ++i)
    {
        PaintWhileBusy();
        repainted = paints > before;
        testutil::SleepMs(5);
    }
    EXPECT_TRUE(repainted);
    EXPECT_EQ(workerEvents, 0) << "no handler of the program runs inside the wait";

    guitest::ProcessEvents();
    EXPECT_EQ(workerEvents, 1);
    frame->Destroy();
    guitest::ProcessEvents();
}
