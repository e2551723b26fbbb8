#pragma once

#include <cstdint>

// The outcome of one round of echoes to a host.
class CPingResult
{
public:
    uint8_t m_reserved = 0; // 0 when produced; free for the receiver's own mark
    uint8_t m_ok = 0;
    uint32_t m_rtt = 0;     // round trip, ms
    uint32_t m_jitter = 0;  // ms
    int64_t m_time = 0;     // seconds since 1970
    uint64_t m_generation = 0; // of the host list the round was made for
};
