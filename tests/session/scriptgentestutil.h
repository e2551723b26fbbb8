#pragma once

// Entries the script generator tests feed it.

#include "core/maclist.h"
#include "core/portforwardrule.h"

#include <cstdint>
#include <string>

// An address that is let through, or blocked all week by its schedule.
inline CMACEntry Mac(const std::string& mac, bool blockedAllWeek = false)
{
    CMACEntry e(!blockedAllWeek);
    e.m_mac = mac;
    e.m_schedEnabled = blockedAllWeek;
    return e;
}

inline CPortForwardRule Rule(int proto, const char* ip, uint16_t from, uint16_t to, uint16_t target,
                             bool enabled = true, const char* name = "web")
{
    CPortForwardRule r;
    r.m_proto = proto;
    r.m_ip = ip;
    r.m_firstPort = from;
    r.m_lastPort = to;
    r.m_targetPort = target;
    r.m_enabled = enabled;
    r.m_name = name;
    return r;
}
