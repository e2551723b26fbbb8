#pragma once

// The window tests' environment: one wxApp per test program, started on the X display
// named by $DISPLAY. Without a display wxWidgets is set up without GUI (the application
// object is then a console one: use wxAppConsole::GetInstance, not wxTheApp), so tests
// that need no window (HTML text, images) still run, and those that do skip.

#include <gtest/gtest.h>

#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/intl.h>
#include <wx/string.h>
#include <wx/timer.h>
#include <wx/toplevel.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace guitest
{
// True when the wxApp runs on an X display.
bool HasDisplay();
// Set once by the test program's main.
void SetHasDisplay(bool on);
// Dispatches pending GUI events and idle handlers (pending deletes included).
void ProcessEvents();
// Dispatches events until pred holds or timeoutMs passes; true when it held.
bool WaitFor(const std::function<bool()>& pred, int timeoutMs = 5000);
// Shows and raises a top-level window and dispatches events until the window manager
// has placed it (its screen position unchanged over several rounds); false when it
// never settled.
bool ShowAndSettle(wxTopLevelWindow* window, int timeoutMs = 5000);
// What the X server shows in a rectangle of the screen (any program's windows), read
// after this program's events were dispatched; an invalid image without a display.
wxImage GrabScreen(const wxRect& area);
// The top right corner of the screen, where the test desktop's notification area sits,
// and how many of its pixels have exactly this colour.
wxImage TrayCorner();
int CountInTray(unsigned char r, unsigned char g, unsigned char b);
// Writes the image scaled by an integer factor (nearest neighbour) as PNG.
bool SaveScaledPng(const wxImage& image, int factor, const std::string& path);
// A Russian locale with the build's catalog, as long as it lives; null when the catalog
// cannot be loaded.
std::unique_ptr<wxLocale> RussianLocale();
// An active event loop, as the program has while it runs: without one a progress box
// makes a loop of its own and deletes it with itself, under a yield that runs on it.
class CActiveLoop
{
public:
    CActiveLoop() : m_activator(std::make_unique<wxEventLoopActivator>(&m_loop)) {}
    ~CActiveLoop() { m_activator.reset(); }

private:
    wxGUIEventLoop m_loop;
    std::unique_ptr<wxEventLoopActivator> m_activator;
};
// Steps run from a timer, each once its condition holds, inside whatever modal loop is
// running then: how a test answers a modal dialog and ends it.
class CSteps : public wxTimer
{
public:
    void Then(std::function<bool()> ready, std::function<void()> act);
    bool Done() const { return m_next == m_steps.size(); }
    void Notify() override;

private:
    struct Step
    {
        std::function<bool()> ready;
        std::function<void()> act;
    };
    std::vector<Step> m_steps;
    size_t m_next = 0;
};
// The top-level window of class T that is shown on the screen, or nullptr.
template <class T>
T* ShownDialog()
{
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* d = dynamic_cast<T*>(w))
            if (d->IsShownOnScreen())
                return d;
    return nullptr;
}
} // namespace guitest

// Skips the current test when there is no display.
#define VELMORA_REQUIRE_DISPLAY()                                  \
    do                                                             \
    {                                                              \
        if (!guitest::HasDisplay())                                \
            GTEST_SKIP() << "no X display ($DISPLAY is not usable)"; \
    } while (0)

// Fixture for tests that need the display: skipped without one.
class CGuiTest : public testing::Test
{
protected:
    void SetUp() override { VELMORA_REQUIRE_DISPLAY(); }
    void TearDown() override
    {
        if (guitest::HasDisplay())
            guitest::ProcessEvents();
    }
};
