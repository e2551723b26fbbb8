#pragma once

#include <wx/string.h>

// A request to the link worker: a cCommandCode, the requester's own number (copied
// into every result) and, for scripts and commands, their text.
class CCommand
{
public:
    CCommand() = default;
    CCommand(int code, int param) : m_code(code), m_param(param) {}
    CCommand(int code, int param, const wxString& text) : m_code(code), m_param(param), m_text(text) {}

    int m_code = 0;
    int m_param = 0;
    wxString m_text;
};
