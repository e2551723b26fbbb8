/*
 * Builds the mailto links of the two reports and opens them. Both link builders put the router's
 * facts into an untranslated subject, leave the body to the longer text, and share Link() for the
 * encoding. TranscriptText() is a separate step: ConnectionProblemLink() mails the transcript as
 * it is given.
 */
#include "ui/reportmail.h"

#include "core/textutils.h"
#include "ui/weblinks.h"

#include <wx/log.h>
#include <wx/utils.h>

namespace reportmail
{
namespace
{
wxString Link(const wxString& subject, const wxString& body)
{
    // Only the two values are encoded: the ?, & and = around them must stay bare to separate the
    // fields.
    return wxS("mailto:") + weblinks::SupportMail() + wxS("?subject=") + URLEncode(subject) + wxS("&body=") +
           URLEncode(body);
}

wxString BuiltIn(bool on)
{
    return on ? wxS("Built-in") : wxS("None");
}
} // namespace

wxString CompatibilityLink(const Compatibility& r)
{
    const wxString subject = wxString(wxS("router compatibility. Manufacturer:")) + r.manufacturer +
                             wxS(" Model:") + r.model + wxS(" Wireless:") + BuiltIn(r.wireless) + wxS(" ADSL:") +
                             BuiltIn(r.adsl) + wxS(" DefUser:") + r.defaultUser + wxS(" DefPassw:") +
                             r.defaultPassword;
    return Link(subject, r.problems);
}

wxString ConnectionProblemLink(int kind, int code, const wxString& manufacturer, const wxString& model,
                               const wxString& transcript)
{
    const wxString subject = wxString(wxS("router connection problem. Manufacturer:")) + manufacturer +
                             wxS(" Model:") + model + wxS(" Type:") + (kind != 0 ? wxS("SSH") : wxS("Telnet")) +
                             wxS(" Error:") + wxString::Format(wxS("%d"), code);
    return Link(subject, transcript);
}

wxString TranscriptText(const wxString& transcript)
{
    wxString out;
    out.reserve(transcript.length());
    // A CR is held back until the next character shows whether an LF follows: "a\r\r\nb" and
    // "a\rb" both become "a\nb".
    bool pendingCR = false;
    for (wxUniChar c : transcript)
    {
        if (c == '\r')
        {
            pendingCR = true;
            continue;
        }
        if (pendingCR && c != '\n')
            out += '\n';
        pendingCR = false;
        out += c;
    }
    // CRs at the very end have no later character to release them.
    if (pendingCR)
        out += '\n';
    return out;
}

bool OpenWithDesktop(const wxString& link)
{
    // Silences wx log messages until the function returns; the result alone tells of a failure.
    wxLogNull quiet;
    return wxLaunchDefaultBrowser(link);
}
} // namespace reportmail
