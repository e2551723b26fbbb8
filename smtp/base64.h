#pragma once

#include <wx/string.h>

#include <cstddef>

extern const char g_base64Alphabet[];

// Standard base64; "\r\n" after every 72 output characters.
wxString Base64Encode(const unsigned char* data, size_t length);
