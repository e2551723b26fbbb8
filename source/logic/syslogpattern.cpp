#include "logic/syslogpattern.h"

#include <cstddef>

namespace
{
// Whole-text wildcard test without recursion: at worst text length times pattern length.
bool WildcardMatches(const wxString& text, const wxString& pattern)
{
    const wxStringCharType* t = text.wx_str();
    const wxStringCharType* p = pattern.wx_str();
    const size_t tn = text.length();
    const size_t pn = pattern.length();
    size_t ti = 0, pi = 0;
    // The last "*" seen: where the pattern goes on after it, and where its run ends.
    bool haveStar = false;
    size_t starP = 0, starT = 0;
    while (ti < tn)
    {
        if (pi < pn && p[pi] == '*')
        {
            haveStar = true;
            starP = ++pi;
            starT = ti;
        }
        else if (pi < pn && (p[pi] == '?' || p[pi] == t[ti]))
        {
            ++pi;
            ++ti;
        }
        else if (haveStar)
        {
            // The star takes one more character and the rest of the pattern tries again.
            pi = starP;
            ti = ++starT;
        }
        else
            return false;
    }
    while (pi < pn && p[pi] == '*')
        ++pi;
    return pi == pn;
}
} // namespace

bool SyslogPatternMatches(const wxString& text, const wxString& pattern)
{
    if (pattern.empty())
        return false;
    return text.find(pattern) != wxString::npos || WildcardMatches(text, pattern);
}
