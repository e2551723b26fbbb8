/*
 * Drops the BadWindow error of a coordinate translation and hands other X errors to the handler
 * that was in place before Install.
 */
#include "ui/xerrorfilter.h"

#include "platform/debugtrace.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>

#include <atomic>

namespace xerrorfilter
{
namespace
{
XErrorHandler g_next = nullptr;
bool g_installed = false;
std::atomic<int> g_dropped{0};

int Filter(Display* display, XErrorEvent* error)
{
    if (error->error_code == BadWindow && error->request_code == X_TranslateCoords)
    {
        ++g_dropped;
        DebugTrace("X error dropped: a window vanished during a coordinate query\n");
        return 0;
    }
    return g_next ? g_next(display, error) : 0;
}
} // namespace

void Install()
{
    // A second pass would store Filter itself in g_next, and forwarding an error would then
    // recurse without end.
    if (g_installed)
        return;
    g_installed = true;
    g_next = XSetErrorHandler(Filter);
}

int DroppedCount()
{
    return g_dropped.load();
}
} // namespace xerrorfilter
