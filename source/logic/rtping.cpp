#include "logic/rtping.h"

#include "core/rtexception.h"
#include "platform/icmpsocket.h"
#include "platform/sockets.h"

#include <netinet/in.h>

#include <algorithm>
#include <ctime>

namespace
{
const uint16_t kResolvePort = 999;
} // namespace

CRTPing::CRTPing(Clock clock) : m_clock(std::move(clock))
{
}

CPingResult CRTPing::Ping(const wxString& host)
{
    bool ok = false;
    bool answered = false;
    uint32_t lo = 0, hi = 0;
    for (int i = 0; i < kEchoes; ++i)
    {
        uint32_t rtt = 0;
        ok = Echo(host, rtt);
        if (!ok)
            continue;
        lo = answered ? std::min(lo, rtt) : rtt;
        hi = answered ? std::max(hi, rtt) : rtt;
        answered = true;
    }
    CPingResult result;
    result.m_ok = ok ? 1 : 0;
    result.m_jitter = ok ? hi - lo : 0;
    result.m_rtt = ok ? static_cast<uint32_t>((static_cast<uint64_t>(hi) + lo) / 2) : 0;
    result.m_time = m_clock ? m_clock() : static_cast<int64_t>(std::time(nullptr));
    return result;
}

bool CRTPing::Echo(const wxString& host, uint32_t& rtt)
{
    rtt = 0;
    const wxScopedCharBuffer name = host.utf8_str();
    AddrInfoPtr addr = ResolveHost(name.data(), kResolvePort);
    if (!addr)
        return false;
    if (addr->ai_family != AF_INET || !addr->ai_addr ||
        addr->ai_addrlen < static_cast<socklen_t>(sizeof(sockaddr_in)))
        throw CRTException(RTE_EMPTY_ARG);
    const in_addr to = reinterpret_cast<const sockaddr_in*>(addr->ai_addr)->sin_addr;

    CIcmpSocket icmp;
    if (!icmp.Open())
        throw CRTException(RTE_ICMP);
    return icmp.Echo(to, kTimeoutMs, &rtt) == CIcmpSocket::ECHO_REPLY;
}
