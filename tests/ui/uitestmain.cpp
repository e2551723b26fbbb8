// The window tests' main: one wxApp for the whole program, on $DISPLAY when there is one.

#include "ui/guitest.h"
#include "ui/xerrorfilter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
// A failed wx assertion fails the running test instead of opening a dialog.
void AssertToFailure(const wxString& file, int line, const wxString& func, const wxString& cond,
                     const wxString& msg)
{
    ADD_FAILURE_AT(file.utf8_str().data(), line)
        << "wx assertion " << cond.utf8_str().data() << " in " << func.utf8_str().data() << ": "
        << msg.utf8_str().data();
}

class CUiTestApp : public wxApp
{
public:
    bool OnInit() override
    {
        // no command-line parsing: the arguments are the test runner's
        SetExitOnFrameDelete(false);
        return true;
    }
};

void CommonSetUp()
{
    wxSetAssertHandler(AssertToFailure);
    wxInitAllImageHandlers();
}

bool StartGui(int& argc, char** argv)
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        return false;
    setenv("GDK_BACKEND", "x11", 1);
    // no accessibility bus: nothing to talk to on a test display
    setenv("NO_AT_BRIDGE", "1", 0);
    wxApp::SetInstance(new CUiTestApp);
    if (!wxEntryStart(argc, argv))
    {
        std::fprintf(stderr, "window tests: display %s not usable, window tests are skipped\n", display);
        return false;
    }
    if (!wxTheApp->CallOnInit())
    {
        wxEntryCleanup();
        return false;
    }
    xerrorfilter::Install();
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleMock(&argc, argv);
    // errors to stderr, never a message box (also when the display cannot be opened)
    wxLog::SetActiveTarget(new wxLogStderr);
    // listing the tests (test discovery) needs no display
    const bool listing = GTEST_FLAG_GET(list_tests);
    const bool gui = !listing && StartGui(argc, argv);
    if (!gui && !wxInitialize())
    {
        std::fprintf(stderr, "window tests: wxWidgets did not start\n");
        return 1;
    }
    guitest::SetHasDisplay(gui);
    CommonSetUp();

    const int rc = RUN_ALL_TESTS();

    if (gui)
    {
        guitest::ProcessEvents();
        wxTheApp->OnExit();
        wxEntryCleanup();
    }
    else
        wxUninitialize();
    return rc;
}
