#pragma once

#include "core/property.h"

#include <wx/string.h>

// A reaction to syslog messages whose raw text matches or contains the pattern.
class CSysLogAction
{
public:
    wxString m_pattern;  // trimmed at both ends
    wxString m_program;  // run for REACT_SCRIPT
    int m_reaction = REACT_NONE;
};
