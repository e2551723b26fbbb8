// The window tests' own environment: a frame on the display, and real input reaching it.

#include "ui/guitest.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/uiaction.h>

TEST(GuiHarnessTest, WxStartedWithOrWithoutDisplay)
{
    // wxTheApp is a wxApp only with a display
    ASSERT_NE(wxAppConsole::GetInstance(), nullptr);
    EXPECT_EQ(wxAppConsole::GetInstance()->IsGUI(), guitest::HasDisplay());
    EXPECT_TRUE(wxImage::FindHandler(wxBITMAP_TYPE_PNG) != nullptr);
}

class GuiHarnessDisplayTest : public CGuiTest
{
};

TEST_F(GuiHarnessDisplayTest, SimulatedClickReachesAShownButton)
{
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "harness", wxPoint(100, 100), wxSize(300, 200));
    wxButton* button = new wxButton(frame, wxID_ANY, "Press", wxPoint(20, 20), wxSize(120, 40));
    int clicks = 0;
    button->Bind(wxEVT_BUTTON, [&clicks](wxCommandEvent&) { ++clicks; });
    ASSERT_TRUE(guitest::ShowAndSettle(frame));

    wxUIActionSimulator sim;
    sim.MouseMove(button->GetScreenRect().GetPosition() + wxPoint(30, 20));
    guitest::ProcessEvents();
    sim.MouseClick();
    EXPECT_TRUE(guitest::WaitFor([&] { return clicks == 1; }));
    frame->Destroy();
}
