#pragma once

#include <wx/string.h>

#include <string>

// One byte per character: the character's code up to 255, "?" above.
std::string ToLatin1(const wxString& text);
// The same with every CR and LF replaced by a blank (one header or command line).
std::string ToLatin1Line(const wxString& text);
