#include "core/textmask.h"

#include <string>

namespace
{
typedef std::char_traits<wxStringCharType> Traits;

// Whether the piece stands at text[pos...] ("?" standing for any character).
bool PieceAt(const wxStringCharType* text, const wxString& piece, bool hasAny)
{
    const wxStringCharType* p = piece.wx_str();
    const size_t n = piece.length();
    if (!hasAny)
        return Traits::compare(text, p, n) == 0;
    for (size_t i = 0; i < n; ++i)
        if (p[i] != '?' && p[i] != text[i])
            return false;
    return true;
}
} // namespace

CTextMask::CTextMask(const wxString& mask)
{
    wxString piece;
    bool any = false;
    for (const wxUniChar c : mask)
    {
        if (c == '*')
        {
            m_star = true;
            m_pieces.push_back(piece);
            piece.clear();
        }
        else
        {
            any |= c == '?';
            piece += c;
        }
    }
    m_pieces.push_back(piece);
    for (const wxString& p : m_pieces)
    {
        m_pieceHasAny.push_back(p.find('?') != wxString::npos);
        m_fixedLength += p.length();
    }
    if (m_star)
        m_shape = m_pieces.size() == 2 && m_pieces[1].empty() && !any ? PREFIX : GENERAL;
    else
        m_shape = any ? GENERAL : EXACT;
}

bool CTextMask::Matches(const wxString& text) const
{
    const size_t length = text.length();
    const wxStringCharType* t = text.wx_str();
    switch (m_shape)
    {
    case EXACT:
        return length == m_fixedLength && Traits::compare(t, m_pieces[0].wx_str(), length) == 0;
    case PREFIX:
        return length >= m_fixedLength && Traits::compare(t, m_pieces[0].wx_str(), m_fixedLength) == 0;
    case GENERAL:
        break;
    }
    if (!m_star)
        return length == m_fixedLength && PieceAt(t, m_pieces[0], m_pieceHasAny[0]);
    if (length < m_fixedLength)
        return false;
    // the first piece starts the text, the last one ends it
    const wxString& first = m_pieces.front();
    const wxString& last = m_pieces.back();
    if (!PieceAt(t, first, m_pieceHasAny.front()) || !PieceAt(t + length - last.length(), last, m_pieceHasAny.back()))
        return false;
    // the others in order between them, each as early as it fits
    size_t pos = first.length();
    const size_t end = length - last.length();
    for (size_t i = 1; i + 1 < m_pieces.size(); ++i)
    {
        const wxString& piece = m_pieces[i];
        const size_t n = piece.length();
        for (;; ++pos)
        {
            if (pos + n > end)
                return false;
            if (PieceAt(t + pos, piece, m_pieceHasAny[i]))
                break;
        }
        pos += n;
    }
    return true;
}
