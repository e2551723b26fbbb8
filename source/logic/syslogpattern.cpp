#include "logic/syslogpattern.h"

#include "core/textutils.h"

bool SyslogPatternMatches(const wxString& text, const wxString& pattern)
{
    if (pattern.empty())
        return false;
    return text.find(pattern) != wxString::npos || WildcardMatches(text, pattern);
}
