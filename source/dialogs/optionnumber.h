#pragma once

#include <wx/string.h>

// The leading decimal number of a text as strtol reads it (blanks, a sign, digits),
// limited to the int range; 0 when the text does not start with one.
int LeadingNumber(const wxString& text);

// True when the text, blanks at its ends aside, is a decimal port number 1 to 65535.
bool IsPortText(const wxString& text);
