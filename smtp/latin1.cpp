/*
 * Turns text into single bytes for the wire. ToLatin1Line also blanks line ends, so that a header
 * or command value cannot spill into a further line.
 */
#include "smtp/latin1.h"

std::string ToLatin1(const wxString& text)
{
    std::string out;
    out.reserve(text.length());
    for (wxString::const_iterator it = text.begin(); it != text.end(); ++it)
    {
        const wxUint32 c = wxUniChar(*it).GetValue();
        // Code 233 stays one byte, while 8364 becomes "?".
        out += c > 255 ? '?' : static_cast<char>(static_cast<unsigned char>(c));
    }
    return out;
}

std::string ToLatin1Line(const wxString& text)
{
    std::string out = ToLatin1(text);
    for (char& c : out)
        if (c == '\r' || c == '\n')
            c = ' ';
    return out;
}
