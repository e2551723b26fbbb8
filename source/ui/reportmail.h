#pragma once

#include <wx/string.h>

// The "mailto:" links of the two reports to the maker. Subject and body are
// percent-encoded as UTF-8, so any text the user typed keeps the link whole.
namespace reportmail
{
struct Compatibility
{
    wxString problems;
    wxString manufacturer;
    wxString model;
    bool wireless = false;
    bool adsl = false;
    wxString defaultUser;
    wxString defaultPassword;
};

wxString CompatibilityLink(const Compatibility& report);

// kind: 0 telnet, otherwise SSH; code: the link's error code.
wxString ConnectionProblemLink(int kind, int code, const wxString& manufacturer, const wxString& model,
                               const wxString& transcript);

// A router session's transcript as the report shows and mails it: every line end one
// LF (a run of CRs before an LF, or CRs alone, is one line end).
wxString TranscriptText(const wxString& transcript);

// Opens a link with the desktop's handler (wxLaunchDefaultBrowser), no message on
// failure; false when nothing could.
bool OpenWithDesktop(const wxString& link);
} // namespace reportmail
