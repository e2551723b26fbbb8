#include "dialogs/customsettingsrows.h"

#include <algorithm>

std::vector<CustomSettingRow> CustomSettingsRows(const CNatParams& router)
{
    const CNatParams recommended;
    auto smaller = [&](uint32_t CNatParams::*field) { return std::min(recommended.*field, router.*field); };
    return {
        {"NAT", "ip_conntrack_generic_timeout", smaller(&CNatParams::m_genericTimeout)},
        {"NAT", "ip_conntrack_tcp_timeout_established", smaller(&CNatParams::m_tcpEstablished)},
        {"NAT", "ip_conntrack_tcp_timeout_syn_sent", smaller(&CNatParams::m_tcpSynSent)},
        {"NAT", "ip_conntrack_tcp_timeout_syn_recv", smaller(&CNatParams::m_tcpSynRecv)},
        {"NAT", "ip_conntrack_tcp_timeout_fin_wait", smaller(&CNatParams::m_tcpFinWait)},
        {"NAT", "ip_conntrack_tcp_timeout_time_wait", smaller(&CNatParams::m_tcpTimeWait)},
        {"NAT", "ip_conntrack_tcp_timeout_close", smaller(&CNatParams::m_tcpClose)},
        {"NAT", "ip_conntrack_tcp_timeout_close_wait", smaller(&CNatParams::m_tcpCloseWait)},
        {"NAT", "ip_conntrack_tcp_timeout_last_ack", smaller(&CNatParams::m_tcpLastAck)},
        {"NAT", "ip_conntrack_tcp_be_liberal", 1},
        {"NAT", "ip_conntrack_icmp_timeout", 10},
        {"NAT", "ip_conntrack_udp_timeout", smaller(&CNatParams::m_udpTimeout)},
        {"NAT", "ip_conntrack_udp_timeout_stream", smaller(&CNatParams::m_udpStream)},
        {"NAT", "ip_conntrack_max", router.m_conntrackMax},
        {"TCP", "tcp_fin_timeout", 15},
        {"TCP", "tcp_keepalive_time", 1800},
        {"TCP", "tcp_keepalive_intvl", 180},
        {"TCP", "tcp_keepalive_probes", 2},
        {"TCP", "tcp_orphan_retries", 1},
        {"TCP", "tcp_syncookies", 1},
        {"TCP", "tcp_synack_retries", 4},
        {"TCP", "tcp_syn_retries", 4},
        {"TCP", "tcp_window_scaling", 1},
        {"TCP", "tcp_tw_reuse", 0},
        {"TCP", "tcp_sack", 1},
        {"TCP", "tcp_timestamps", 0},
        {"TCP", "tcp_ecn", 1},
        {"TCP", "tcp_fack", 1},
        {"TCP", "tcp_rfc1337 ", 1},
        {"ICMP", "icmp_echo_ignore_broadcasts", 1},
        {"ICMP", "icmp_ignore_bogus_error_responses", 1},
    };
}
