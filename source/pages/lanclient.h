#pragma once

#include <wx/string.h>

#include <cstdint>

// One client on the router's LAN, or a MAC list entry shown in its place.
class CLanClient
{
public:
    enum { TYPE_DETECTING = 0, TYPE_ETHERNET = 1, TYPE_WIRELESS = 2 };
    enum { STATUS_ONLINE = 0, STATUS_OFFLINE = 1, STATUS_NEW = 2 };
    enum { ACCESS_NONE = 0, ACCESS_WHITE = 1, ACCESS_BLACK = 2 };
    enum { SCHEDULE_NONE = 0, SCHEDULE_ENABLED = 1, SCHEDULE_BLOCKED = 2 };

    // Stands for a list entry that is not in the LAN data.
    bool m_fromList = false;
    wxString m_ip;
    wxString m_mac;
    int m_type = TYPE_DETECTING;
    int m_status = STATUS_ONLINE;
    int64_t m_lastSeen = 0; // seconds since 1970; 0: never
    int m_access = ACCESS_NONE;
    int m_schedule = SCHEDULE_NONE;
};
