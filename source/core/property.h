#pragma once

#include <wx/string.h>

#include <cstdint>

// The monitored resources; also the threshold pages of the options dialog.
enum cPanelType
{
    PROP_NONE = 0,
    PROP_NAT = 1,
    PROP_MEMORY = 2,
    PROP_ROUTING = 3,
    PROP_CPU = 4
};

// What is done when a level is crossed or a syslog pattern matches.
enum cReaction
{
    REACT_NONE = 0,
    REACT_FLUSH = 1,
    REACT_REBOOT = 2,
    REACT_SCRIPT = 3
};

// Warning and alarm thresholds of one resource.
class CProperty
{
public:
    bool operator==(const CProperty& o) const
    {
        return m_warnLevel == o.m_warnLevel && m_alarmLevel == o.m_alarmLevel &&
               m_warnReaction == o.m_warnReaction && m_alarmReaction == o.m_alarmReaction &&
               m_warnScript == o.m_warnScript && m_alarmScript == o.m_alarmScript && m_repair == o.m_repair &&
               m_modified == o.m_modified;
    }
    bool operator!=(const CProperty& o) const { return !(*this == o); }

    uint8_t m_warnLevel = 66;   // percent
    uint8_t m_alarmLevel = 90;  // percent
    int m_warnReaction = REACT_FLUSH;
    int m_alarmReaction = REACT_REBOOT;
    wxString m_warnScript;      // kept in memory only
    wxString m_alarmScript;
    bool m_repair = false;      // repair on leak
    int64_t m_modified = 0;     // seconds since 1970
};
