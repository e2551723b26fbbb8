// The X error filter: a coordinate query on a window that is gone no longer ends the
// program.
#include "ui/xerrorfilter.h"

#include "ui/guitest.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cstdlib>

namespace
{
class XErrorFilterTest : public CGuiTest
{
};
} // namespace

TEST_F(XErrorFilterTest, ACoordinateQueryOnAVanishedWindowIsDropped)
{
    Display* display = XOpenDisplay(std::getenv("DISPLAY"));
    ASSERT_TRUE(display);
    // A window made and destroyed by this connection: its id is certainly gone.
    const Window root = DefaultRootWindow(display);
    const Window gone = XCreateSimpleWindow(display, root, 0, 0, 10, 10, 0, 0, 0);
    XDestroyWindow(display, gone);
    XSync(display, False);

    const int before = xerrorfilter::DroppedCount();
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(display, gone, root, 0, 0, &x, &y, &child);
    XSync(display, False);
    EXPECT_EQ(xerrorfilter::DroppedCount(), before + 1);
    XCloseDisplay(display);
}
