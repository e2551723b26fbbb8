#include "platform/icmpsocket.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace
{
const size_t kHeaderSize = 8;
const size_t kRequestSize = kHeaderSize + CIcmpSocket::kPayloadSize;
const uint8_t kEchoReply = 0;
const uint8_t kEchoRequest = 8;
const char kPayloadWord[] = "Velmora";

std::atomic<uint32_t> g_sequence{0};

uint16_t Read16(const uint8_t* p)
{
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

void Write16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v & 0xff);
}

int OpenKind(int type)
{
    return socket(AF_INET, type | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_ICMP);
}
} // namespace

CIcmpSocket::~CIcmpSocket()
{
    Close();
}

bool CIcmpSocket::Open(int kinds)
{
    Close();
    if (kinds & KIND_DGRAM)
    {
        m_fd = OpenKind(SOCK_DGRAM);
        if (m_fd >= 0)
        {
            m_kind = KIND_DGRAM;
            return true;
        }
    }
    if (kinds & KIND_RAW)
    {
        m_fd = OpenKind(SOCK_RAW);
        if (m_fd >= 0)
        {
            m_kind = KIND_RAW;
            return true;
        }
    }
    return false;
}

void CIcmpSocket::Close()
{
    if (m_fd >= 0)
        close(m_fd);
    m_fd = -1;
    m_kind = KIND_NONE;
}

uint16_t CIcmpSocket::Checksum(const uint8_t* data, size_t size)
{
    uint32_t sum = 0;
    size_t i = 0;
    for (; i + 1 < size; i += 2)
        sum += Read16(data + i);
    if (i < size)
        sum += static_cast<uint32_t>(data[i]) << 8;
    while (sum >> 16)
        sum = (sum & 0xffff) + (sum >> 16);
    return static_cast<uint16_t>(~sum & 0xffff);
}

void CIcmpSocket::BuildRequest(uint16_t id, uint16_t sequence, uint8_t* out, size_t size)
{
    std::memset(out, 0, size);
    if (size < kRequestSize)
        return;
    out[0] = kEchoRequest;
    Write16(out + 4, id);
    Write16(out + 6, sequence);
    std::memcpy(out + kHeaderSize, kPayloadWord, sizeof kPayloadWord - 1);
    Write16(out + 2, Checksum(out, kRequestSize));
}

bool CIcmpSocket::IsReplyTo(const uint8_t* packet, size_t size, bool withIpHeader, uint16_t id,
                            uint16_t sequence)
{
    if (withIpHeader)
    {
        if (size < 20 || (packet[0] >> 4) != 4)
            return false;
        const size_t ipSize = static_cast<size_t>(packet[0] & 0x0f) * 4;
        if (ipSize < 20 || ipSize + kHeaderSize > size)
            return false;
        packet += ipSize;
        size -= ipSize;
        if (Checksum(packet, size) != 0)
            return false;
    }
    else if (size < kHeaderSize)
        return false;
    if (packet[0] != kEchoReply || packet[1] != 0 || Read16(packet + 6) != sequence)
        return false;
    return !withIpHeader || Read16(packet + 4) == id;
}

CIcmpSocket::EchoStatus CIcmpSocket::Echo(const in_addr& addr, int timeoutMs, uint32_t* rttMs)
{
    typedef std::chrono::steady_clock Clock;
    *rttMs = 0;
    if (m_fd < 0)
        return ECHO_ERROR;
    const uint16_t sequence = static_cast<uint16_t>(g_sequence.fetch_add(1) & 0xffff);
    const uint16_t id = static_cast<uint16_t>(getpid() & 0xffff);
    uint8_t request[kRequestSize];
    BuildRequest(id, sequence, request, sizeof request);

    sockaddr_in to;
    std::memset(&to, 0, sizeof to);
    to.sin_family = AF_INET;
    to.sin_addr = addr;
    const Clock::time_point start = Clock::now();
    ssize_t sent;
    do
        sent = sendto(m_fd, request, sizeof request, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    while (sent < 0 && errno == EINTR);
    if (sent != static_cast<ssize_t>(sizeof request))
        return ECHO_ERROR;

    const Clock::time_point end = start + std::chrono::milliseconds(timeoutMs);
    uint8_t reply[1500];
    for (;;)
    {
        const long long left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0)
            return ECHO_TIMEOUT;
        pollfd p{m_fd, POLLIN, 0};
        const int r = poll(&p, 1, static_cast<int>(left) + 1);
        if (r < 0 && errno != EINTR)
            return ECHO_ERROR;
        if (r <= 0)
            continue;
        const ssize_t got = recv(m_fd, reply, sizeof reply, 0);
        if (got < 0)
        {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)
                continue;
            return ECHO_ERROR;
        }
        if (IsReplyTo(reply, static_cast<size_t>(got), m_kind == KIND_RAW, id, sequence))
        {
            *rttMs = static_cast<uint32_t>(
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
            return ECHO_REPLY;
        }
    }
}
