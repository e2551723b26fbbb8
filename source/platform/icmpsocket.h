#pragma once

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>

// One ICMP echo endpoint: the unprivileged datagram kind (allowed when the user's group
// lies inside net.ipv4.ping_group_range; the kernel sets the id and checksum and hands
// back only our replies) or, when that is refused, a raw socket (needs CAP_NET_RAW).
class CIcmpSocket
{
public:
    enum Kind
    {
        KIND_NONE = 0,
        KIND_DGRAM = 1,
        KIND_RAW = 2,
        KIND_ANY = KIND_DGRAM | KIND_RAW
    };
    enum EchoStatus
    {
        ECHO_REPLY,
        ECHO_TIMEOUT,
        ECHO_ERROR
    };

    static const size_t kPayloadSize = 32;

    CIcmpSocket() = default;
    ~CIcmpSocket();
    CIcmpSocket(const CIcmpSocket&) = delete;
    CIcmpSocket& operator=(const CIcmpSocket&) = delete;

    // Opens the first kind among `kinds` that the system allows, datagram first; false
    // when none is allowed.
    bool Open(int kinds = KIND_ANY);
    void Close();
    Kind GetKind() const { return m_kind; }

    // Sends one echo request with the 32-byte payload to addr and waits up to timeoutMs
    // (steady clock) for its reply; *rttMs is the round trip of a reply, otherwise 0.
    EchoStatus Echo(const in_addr& addr, int timeoutMs, uint32_t* rttMs);

    // RFC 1071 Internet checksum of data, ready to be stored in a header.
    static uint16_t Checksum(const uint8_t* data, size_t size);
    // The echo request: type 8, code 0, id, sequence, checksum, then the payload
    // ("Velmora" zero-padded); out is zeroed and left so when size is too small.
    static void BuildRequest(uint16_t id, uint16_t sequence, uint8_t* out, size_t size);
    // True when packet is the echo reply to (id, sequence). With an IP header (raw
    // socket, which also sees our own request on loopback) the header is skipped and
    // the checksum verified; without one (datagram socket) the kernel has matched the
    // id already, so only type, code and sequence count.
    static bool IsReplyTo(const uint8_t* packet, size_t size, bool withIpHeader, uint16_t id,
                          uint16_t sequence);

private:
    int m_fd = -1;
    Kind m_kind = KIND_NONE;
};
