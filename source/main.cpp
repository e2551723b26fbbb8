// The program's entry.
#include "core/vlmrapp.h"

#include <wx/debug.h>
#include <wx/log.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    // No OpenGL: nothing here draws with it, and as the first toolkit client of a
    // display GTK would load the whole GL stack (about 50 MB) only to choose visuals.
    setenv("GDK_GL", "disable", 0);
    wxDisableAsserts();
    wxLog::SetLogLevel(wxLOG_Info);
    wxApp::SetInstance(new CVLMRApp);
    const int status = wxEntry(argc, argv);
    return CVLMRApp::GetFailureStatus() != 0 ? CVLMRApp::GetFailureStatus() : status;
}
