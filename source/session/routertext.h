#pragma once

#include <wx/string.h>

#include <string>

// Text for the router: characters below 128 are kept, every other one becomes '_'.
std::string ToRouterText(const wxString& text);
// Text from the router, widened byte for byte.
wxString FromRouterText(const std::string& bytes);
