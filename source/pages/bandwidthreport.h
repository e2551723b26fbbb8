#pragma once

#include <wx/string.h>

// The Bandwidth page's line of the status report: the shown interface's rates and
// totals and the router's last round-trip time and jitter.
struct CBandwidthReport
{
    wxString recvRate, totalRecv, transmRate, totalTransm;
    unsigned rtt = 0, jitter = 0;

    // "Receiving: 1.2 Mbit/s, Total Received: 3.4 GiB, ..., RTT: 12 ms, Jitter: 1 ms".
    wxString Format() const;
};
