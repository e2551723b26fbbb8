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
} // namespace reportmail
