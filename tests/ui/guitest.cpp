/*
 * Drives a wxWidgets event loop by hand from test code and looks at what really reached the X
 * screen. WaitFor and ShowAndSettle poll, pumping events through ProcessEvents between checks, so
 * a test can wait without a running main loop. GrabScreen reads root window pixels, which the tray
 * helpers count by colour. The display flag is shared state: until it is set, screen grabs return
 * an invalid image and no wxYield is made.
 */
#include "ui/guitest.h"

#include "peers/testutil.h"

#include <utility>

#include <wx/app.h>
#include <wx/display.h>
#include <wx/log.h>
#include <wx/utils.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace
{
bool g_hasDisplay = false;
}

namespace guitest
{
void SetHasDisplay(bool on)
{
    g_hasDisplay = on;
}

bool HasDisplay()
{
    return g_hasDisplay;
}

void ProcessEvents()
{
    // without a display the application object is a console one: not a wxApp
    wxAppConsole* app = wxAppConsole::GetInstance();
    if (!app)
        return;
    // a few rounds: handling one event may queue the next
    for (int i = 0; i < 3; ++i)
    {
        app->ProcessPendingEvents();
        if (g_hasDisplay)
            wxYield();
        app->ProcessIdle();
    }
}

// The predicate is tested before the clock, so it runs at least once even with a timeout of 0.
bool WaitFor(const std::function<bool()>& pred, int timeoutMs)
{
    for (long long end = testutil::NowMs() + timeoutMs;;)
    {
        ProcessEvents();
        if (pred())
            return true;
        if (testutil::NowMs() >= end)
            return false;
        testutil::SleepMs(10);
    }
}

bool ShowAndSettle(wxTopLevelWindow* window, int timeoutMs)
{
    window->Show();
    window->Raise();
    // until mapped, the position is the one asked for, not the one given
    wxPoint last(-100000, -100000);
    int same = 0;
    for (long long end = testutil::NowMs() + timeoutMs; testutil::NowMs() < end;)
    {
        ProcessEvents();
        const wxPoint now = window->GetScreenPosition();
        same = (now == last) ? same + 1 : 0;
        last = now;
        // Five repeats mean six equal readings in a row, about 100 ms without movement; any move
        // sets the count back to 0.
        if (same >= 5)
        {
            ProcessEvents();
            return true;
        }
        testutil::SleepMs(20);
    }
    return false;
}

wxImage GrabScreen(const wxRect& area)
{
    if (!g_hasDisplay || area.IsEmpty())
        return wxImage();
    ProcessEvents();
    // a connection of its own: it sees what every client drew
    static Display* display = XOpenDisplay(nullptr);
    if (!display)
        return wxImage();
    // The area must lie within the root window, otherwise the X server answers with a BadMatch
    // error.
    XImage* shot = XGetImage(display, DefaultRootWindow(display), area.x, area.y, area.width, area.height,
                             AllPlanes, ZPixmap);
    if (!shot)
        return wxImage();
    wxImage image(area.width, area.height);
    for (int y = 0; y < area.height; ++y)
        for (int x = 0; x < area.width; ++x)
        {
            const unsigned long p = XGetPixel(shot, x, y);
            // The shifts expect 8 bits per channel with red on top: 0x336699 gives 0x33, 0x66,
            // 0x99.
            image.SetRGB(x, y, (p & shot->red_mask) >> 16, (p & shot->green_mask) >> 8, p & shot->blue_mask);
        }
    XDestroyImage(shot);
    return image;
}

bool SaveScaledPng(const wxImage& image, int factor, const std::string& path)
{
    if (!image.IsOk() || factor < 1)
        return false;
    // Nearest-neighbour scaling blends no colours: with factor 4 each pixel becomes a plain 4 by 4
    // block.
    const wxImage big = image.Scale(image.GetWidth() * factor, image.GetHeight() * factor, wxIMAGE_QUALITY_NEAREST);
    wxLogNull quiet;
    return big.SaveFile(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG);
}
wxImage TrayCorner()
{
    // GetRight is the last column inside the screen, hence the + 1: a 1280 wide screen at 0 gives
    // columns 980 to 1279.
    const wxRect screen = wxDisplay(0u).GetGeometry();
    return GrabScreen(wxRect(screen.GetRight() + 1 - 300, screen.GetTop(), 300, 40));
}

int CountInTray(unsigned char r, unsigned char g, unsigned char b)
{
    const wxImage im = TrayCorner();
    int n = 0;
    for (int y = 0; y < im.GetHeight(); ++y)
        for (int x = 0; x < im.GetWidth(); ++x)
            if (im.GetRed(x, y) == r && im.GetGreen(x, y) == g && im.GetBlue(x, y) == b)
                ++n;
    return n;
}
void CSteps::Then(std::function<bool()> ready, std::function<void()> act)
{
    m_steps.push_back({std::move(ready), std::move(act)});
}

// The caller must keep the returned object as long as the translation is needed, since destroying
// a wxLocale brings the previous one back. Null means the catalog did not load.
std::unique_ptr<wxLocale> RussianLocale()
{
    wxLogNull quiet;
    auto locale = std::make_unique<wxLocale>();
    locale->Init(wxLANGUAGE_RUSSIAN, wxLOCALE_DONT_LOAD_DEFAULT);
    wxLocale::AddCatalogLookupPathPrefix(wxS(VELMORA_BUILD_DIR "/i18n"));
    if (!locale->AddCatalog(wxS("velmora")))
        return nullptr;
    return locale;
}

void CSteps::Notify()
{
    // Runs at most one step per call; a step that is not ready is asked again next time. The index
    // moves on before act runs, so a nested call from inside act sees the following step and does
    // not repeat this one.
    if (m_next < m_steps.size() && m_steps[m_next].ready())
        m_steps[m_next++].act();
}

} // namespace guitest
