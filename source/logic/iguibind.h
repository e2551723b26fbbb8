#pragma once

#include <wx/string.h>

#include <cstdint>

class CCommandResult;

// The observer of a polling task; every call has an empty default.
class IGUIBind
{
public:
    virtual ~IGUIBind() = default;
    virtual void OnMaximum(unsigned) {}
    virtual void OnText(const wxString&) {}
    virtual void OnValue(unsigned) {}
    virtual void OnWarningLevel(uint8_t) {}
    virtual void OnAlarmLevel(uint8_t) {}
    virtual void OnResult(const CCommandResult&) {}
    virtual void OnReset() {}
};
