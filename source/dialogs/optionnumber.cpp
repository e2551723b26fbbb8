/*
 * Reads a number from what the user typed and decides whether it is a port. CheckPortField hands
 * the field's text to IsPortText, which admits digits only and then lets LeadingNumber convert
 * them for the range check.
 */
#include "dialogs/optionnumber.h"

#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

int LeadingNumber(const wxString& text)
{
    const wxScopedCharBuffer bytes = text.utf8_str();
    errno = 0;
    // Beyond the long long range strtoll returns its limit, so an endless row of digits ends as
    // INT_MAX below and fails the port range instead of wrapping into it.
    const long long value = std::strtoll(bytes.data(), nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

bool IsPortText(const wxString& text)
{
    wxString t(text);
    t.Trim(true).Trim(false);
    if (t.empty())
        return false;
    // Turns away "+80" and "80x", which LeadingNumber alone would read as 80.
    for (wxString::const_iterator it = t.begin(); it != t.end(); ++it)
        if (*it < wxS('0') || *it > wxS('9'))
            return false;
    const int port = LeadingNumber(t);
    return port >= 1 && port <= 65535;
}

bool CheckPortField(wxTextCtrl* field,
                    const std::function<int(const wxString& text, const wxString& caption, long style)>& message)
{
    const wxString text = field->GetValue();
    if (IsPortText(text))
    {
        // without the blanks, which the field's own validator refuses with its own box
        field->ChangeValue(wxString(text).Trim(true).Trim(false));
        return true;
    }
    message(_("Port value out of range!"), _("Error"), wxOK | wxICON_ERROR);
    field->SetFocus();
    return false;
}
