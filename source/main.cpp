// The program's entry.
#include "core/vlmrapp.h"

#include <wx/debug.h>
#include <wx/log.h>

int main(int argc, char** argv)
{
    wxDisableAsserts();
    wxLog::SetLogLevel(wxLOG_Info);
    wxApp::SetInstance(new CVLMRApp);
    const int status = wxEntry(argc, argv);
    return CVLMRApp::GetFailureStatus() != 0 ? CVLMRApp::GetFailureStatus() : status;
}
