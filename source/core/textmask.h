#pragma once

#include <wx/string.h>

#include <vector>

// A wildcard mask made ready for testing many texts: "*" any run of characters (also
// none), "?" any one character, every other character itself, over the whole text;
// case-sensitive.
class CTextMask
{
public:
    explicit CTextMask(const wxString& mask);
    bool Matches(const wxString& text) const;
    bool HasWildcards() const { return m_shape != EXACT; }

private:
    enum Shape
    {
        EXACT,   // no wildcard
        PREFIX,  // text*
        GENERAL
    };

    Shape m_shape = EXACT;
    // The mask cut at its stars; without a star one piece that must be the whole text.
    std::vector<wxString> m_pieces;
    std::vector<char> m_pieceHasAny;
    bool m_star = false;
    size_t m_fixedLength = 0;
};
