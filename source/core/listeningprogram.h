#pragma once

#include <wx/string.h>

#include <cstdint>

// A program of this PC that listens on a TCP port reachable from the router.
class CListeningProgram
{
public:
    bool m_found = false;
    wxString m_localIP;        // this PC's address facing the router
    uint16_t m_port = 0;
    wxString m_programPort;    // module name followed by ":" and the port
    wxString m_moduleName;     // the executable's file name
};
