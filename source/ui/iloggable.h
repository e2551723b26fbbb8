#pragma once

#include <wx/string.h>

// A page's line in the periodic status report of the application log.
class ILoggable
{
public:
    virtual ~ILoggable() = default;
    // Empty when the page's report option is off.
    virtual wxString GetStatusReport() = 0;
};
