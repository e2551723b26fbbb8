#pragma once

#include "core/connectionentry.h"
#include "session/natparams.h"

#include <wx/string.h>

#include <cstdint>
#include <utility>
#include <vector>

// The "Performance and Optimization Tips" of the Connections page: too many UDP
// connections and NAT time-outs set higher than recommended, as an HTML table whose
// links name the setting to fix, and the settings a fix writes.
class CConnectionTips
{
public:
    // One TCP time-out row: display name, router setting, recommended and current value.
    struct Timeout
    {
        const char* m_name;
        const char* m_key;
        uint32_t m_recommended;
        uint32_t m_current;
    };
    enum
    {
        TIMEOUTS = 9
    };
    // The link of the UDP time-out tip, and the setting it fixes.
    static const char* const kUdpLink;
    static const char* const kUdpKey;

    CConnectionTips();

    // The router's values (the first nine of the record), and its UDP time-out.
    void SetCurrent(const CNatParams& params);

    // The page for the entries (tips only when there is one); natMax 1 or less means not
    // yet known. rows receives the number of tip rows.
    wxString Build(const std::vector<CConnectionEntry>& entries, unsigned natMax, bool wwwOpt,
                   const wxString& imagesDir, int& rows) const;

    // The time-out row of a link, null for another link.
    const Timeout* FindTimeout(const wxString& key) const;
    const Timeout& GetTimeout(size_t i) const { return m_timeouts[i]; }

    // The custom settings a fix of key to value writes, in order: the router's sound
    // values of the other rows first (only when advanced is off), the fixed value last.
    std::vector<std::pair<wxString, wxString>> FixValues(const wxString& key, long value, bool advanced) const;

private:
    wxString TipRow(const wxString& problem, const wxString& fix, int& row, const wxString& imagesDir) const;

    Timeout m_timeouts[TIMEOUTS];
    uint32_t m_udpTimeout = 120;
};
