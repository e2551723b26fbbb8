#pragma once

#include <wx/string.h>

// Where session code adds entries to the application log.
class IAppLog
{
public:
    virtual ~IAppLog() = default;
    // One entry with this (already translated) text.
    virtual void AddAppLogText(const wxString& text) = 0;
};
