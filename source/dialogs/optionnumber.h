#pragma once

#include <wx/string.h>

#include <functional>

class wxTextCtrl;

// The leading decimal number of a text as strtol reads it (blanks, a sign, digits),
// limited to the int range; 0 when the text does not start with one.
int LeadingNumber(const wxString& text);

// True when the text, blanks at its ends aside, is a decimal port number 1 to 65535.
bool IsPortText(const wxString& text);

// The check at OK of a page's port field, before the field's own validator: when its
// text is no port number, shows "Port value out of range!" with message, puts the focus
// on the field and returns false; a port number is left without blanks at its ends.
bool CheckPortField(wxTextCtrl* field,
                    const std::function<int(const wxString& text, const wxString& caption, long style)>& message);
