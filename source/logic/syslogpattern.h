#pragma once

#include <wx/string.h>

// True when text matches pattern as a wildcard pattern over the whole text ("*" any
// run of characters, "?" any one character) or contains pattern. An empty pattern
// never matches. Case-sensitive.
bool SyslogPatternMatches(const wxString& text, const wxString& pattern);
