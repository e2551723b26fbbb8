#pragma once

#include <wx/string.h>

// Receives the notices of a daily log file writer.
class ILogFileOwner
{
public:
    virtual ~ILogFileOwner() = default;
    // One application-log entry; with notSaved set it must not be written to a log file.
    virtual void OnLogFileNotice(const wxString& text, bool notSaved) = 0;
};
