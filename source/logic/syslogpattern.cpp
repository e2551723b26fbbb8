#include "logic/syslogpattern.h"

#include "core/textmask.h"

bool SyslogPatternMatches(const wxString& text, const wxString& pattern)
{
    if (pattern.empty())
        return false;
    return text.find(pattern) != wxString::npos || CTextMask(pattern).Matches(text);
}
