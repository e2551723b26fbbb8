#pragma once

#include "core/pingresult.h"

#include <wx/string.h>

#include <cstdint>
#include <functional>

// Three ICMP echoes to a host, measured from this PC.
class CRTPing
{
public:
    // Seconds since 1970.
    typedef std::function<int64_t()> Clock;

    static const int kEchoes = 3;
    static const int kTimeoutMs = 1000;

    // Without a clock the system time is used.
    explicit CRTPing(Clock clock = Clock());
    virtual ~CRTPing() = default;

    // ok is the success of the last echo; round trip and jitter come from the answered
    // echoes: (max + min) / 2 and max - min, both 0 when not ok.
    CPingResult Ping(const wxString& host);
    // One echo; false with rtt 0 when the host does not resolve or nothing answers.
    // Throws RTE_EMPTY_ARG for an address that is not IPv4 and RTE_ICMP when no ICMP
    // socket may be opened. Virtual so tests can stand in for the network.
    virtual bool Echo(const wxString& host, uint32_t& rtt);

private:
    Clock m_clock;
};
