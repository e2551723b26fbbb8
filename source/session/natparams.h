#pragma once

#include <cstddef>
#include <cstdint>

// The router's connection-tracking time-outs (seconds) and table size. A new record
// holds the recommended values.
class CNatParams
{
public:
    enum { COUNT = 12 };

    // The i-th value in the fixed order, and the router setting it belongs to.
    uint32_t GetValue(size_t i) const;
    void SetValue(size_t i, uint32_t value);
    static const char* GetSettingName(size_t i);

    bool operator==(const CNatParams& other) const;
    bool operator!=(const CNatParams& other) const { return !(*this == other); }

    uint32_t m_genericTimeout = 600;
    uint32_t m_tcpEstablished = 3600;
    uint32_t m_tcpSynSent = 120;
    uint32_t m_tcpSynRecv = 60;
    uint32_t m_tcpFinWait = 120;
    uint32_t m_tcpTimeWait = 120;
    uint32_t m_tcpClose = 10;
    uint32_t m_tcpCloseWait = 60;
    uint32_t m_tcpLastAck = 30;
    uint32_t m_udpTimeout = 120;
    uint32_t m_udpStream = 180;
    uint32_t m_conntrackMax = 1024;
};
