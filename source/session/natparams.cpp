#include "session/natparams.h"

namespace
{
uint32_t CNatParams::* const kFields[CNatParams::COUNT] = {
    &CNatParams::m_genericTimeout, &CNatParams::m_tcpEstablished, &CNatParams::m_tcpSynSent,
    &CNatParams::m_tcpSynRecv,     &CNatParams::m_tcpFinWait,     &CNatParams::m_tcpTimeWait,
    &CNatParams::m_tcpClose,       &CNatParams::m_tcpCloseWait,   &CNatParams::m_tcpLastAck,
    &CNatParams::m_udpTimeout,     &CNatParams::m_udpStream,      &CNatParams::m_conntrackMax};

const char* const kNames[CNatParams::COUNT] = {
    "ip_conntrack_generic_timeout",         "ip_conntrack_tcp_timeout_established",
    "ip_conntrack_tcp_timeout_syn_sent",    "ip_conntrack_tcp_timeout_syn_recv",
    "ip_conntrack_tcp_timeout_fin_wait",    "ip_conntrack_tcp_timeout_time_wait",
    "ip_conntrack_tcp_timeout_close",       "ip_conntrack_tcp_timeout_close_wait",
    "ip_conntrack_tcp_timeout_last_ack",    "ip_conntrack_udp_timeout",
    "ip_conntrack_udp_timeout_stream",      "ip_conntrack_max"};
} // namespace

uint32_t CNatParams::GetValue(size_t i) const
{
    return i < COUNT ? this->*kFields[i] : 0;
}

void CNatParams::SetValue(size_t i, uint32_t value)
{
    if (i < COUNT)
        this->*kFields[i] = value;
}

const char* CNatParams::GetSettingName(size_t i)
{
    return i < COUNT ? kNames[i] : "";
}

bool CNatParams::operator==(const CNatParams& other) const
{
    for (size_t i = 0; i < COUNT; ++i)
    {
        if (GetValue(i) != other.GetValue(i))
            return false;
    }
    return true;
}
