#pragma once

#include <wx/string.h>

#include <cstdint>

// One port-forwarding rule on the router.
class CPortForwardRule
{
public:
    enum { PROTO_ANY = 0, PROTO_TCP = 1, PROTO_UDP = 2 };

    bool m_automatic = false; // made by automatic port forwarding
    bool m_remove = false;    // to be taken off the router
    bool m_pending = false;   // not applied yet
    bool m_enabled = true;
    wxString m_name;
    wxString m_program;       // automatic rules only
    int m_proto = PROTO_ANY;
    wxString m_ip;            // target IPv4 address
    uint16_t m_firstPort = 0;
    uint16_t m_lastPort = 0;  // equal to the first port for a single port
    uint16_t m_targetPort = 0;
};
