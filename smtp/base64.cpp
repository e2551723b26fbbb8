#include "smtp/base64.h"

const char g_base64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

wxString Base64Encode(const unsigned char* data, size_t length)
{
    wxString out;
    size_t column = 0;
    auto put = [&](char c) {
        out += wxUniChar(c);
        if (++column == 72)
        {
            out += "\r\n";
            column = 0;
        }
    };
    for (size_t i = 0; i < length; i += 3)
    {
        const size_t n = length - i < 3 ? length - i : 3;
        const unsigned v = (unsigned(data[i]) << 16) | (n > 1 ? unsigned(data[i + 1]) << 8 : 0u) |
                           (n > 2 ? unsigned(data[i + 2]) : 0u);
        put(g_base64Alphabet[(v >> 18) & 63]);
        put(g_base64Alphabet[(v >> 12) & 63]);
        put(n > 1 ? g_base64Alphabet[(v >> 6) & 63] : '=');
        put(n > 2 ? g_base64Alphabet[v & 63] : '=');
    }
    return out;
}
