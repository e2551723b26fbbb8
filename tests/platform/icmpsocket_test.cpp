#include "platform/icmpsocket.h"

#include "peers/netnamespace.h"
#include "peers/pingnamespace.h"
#include "peers/testutil.h"

#include <arpa/inet.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
in_addr Loopback(const char* text = "127.0.0.1")
{
    in_addr a{};
    inet_pton(AF_INET, text, &a);
    return a;
}

// "kind status" of one echo, or "no socket".
std::string EchoOnce(int kinds, int timeoutMs)
{
    CIcmpSocket icmp;
    if (!icmp.Open(kinds))
        return "no socket";
    uint32_t rtt = 99;
    const CIcmpSocket::EchoStatus status = icmp.Echo(Loopback(), timeoutMs, &rtt);
    std::string text = icmp.GetKind() == CIcmpSocket::KIND_DGRAM ? "dgram " : "raw ";
    text += status == CIcmpSocket::ECHO_REPLY ? "reply" : status == CIcmpSocket::ECHO_TIMEOUT ? "timeout" : "error";
    if (status != CIcmpSocket::ECHO_REPLY && rtt != 0)
        text += " rtt";
    return text;
}

void SkipWithoutNamespaces()
{
    const std::string why = netns::WhyUnavailable();
    if (!why.empty())
        GTEST_SKIP() << why;
}

// The echo reply a raw socket reads: a 20-byte IP header then the ICMP message.
std::vector<uint8_t> RawReply(uint16_t id, uint16_t seq)
{
    std::vector<uint8_t> packet(20 + 8 + CIcmpSocket::kPayloadSize, 0);
    packet[0] = 0x45;
    CIcmpSocket::BuildRequest(id, seq, packet.data() + 20, packet.size() - 20);
    packet[20] = 0; // type 0: the checksum drops by 0x0800
    uint16_t sum = static_cast<uint16_t>((packet[22] << 8) | packet[23]);
    uint32_t fixed = sum + 0x0800u;
    fixed = (fixed & 0xffff) + (fixed >> 16);
    packet[22] = static_cast<uint8_t>(fixed >> 8);
    packet[23] = static_cast<uint8_t>(fixed & 0xff);
    return packet;
}
} // namespace

TEST(IcmpSocket, ChecksumOfKnownData)
{
    struct Case
    {
        std::vector<uint8_t> data;
        uint16_t sum;
    } cases[] = {
        {{0x00, 0x01, 0xf2, 0x03, 0xf4, 0xf5, 0xf6, 0xf7}, 0x220d}, // the RFC 1071 example
        {{0x00, 0x01, 0xf2, 0x03, 0xf4, 0xf5, 0xf6}, 0x2304},       // odd length: padded with 0
        {{}, 0xffff},
        {{0xff, 0xff}, 0x0000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.sum, CIcmpSocket::Checksum(c.data.data(), c.data.size())) << c.data.size();
}

TEST(IcmpSocket, RequestCarriesIdSequenceAndPayload)
{
    uint8_t request[8 + CIcmpSocket::kPayloadSize];
    CIcmpSocket::BuildRequest(0x1234, 0xabcd, request, sizeof request);
    EXPECT_EQ(8, request[0]);
    EXPECT_EQ(0, request[1]);
    EXPECT_EQ(0x12, request[4]);
    EXPECT_EQ(0x34, request[5]);
    EXPECT_EQ(0xab, request[6]);
    EXPECT_EQ(0xcd, request[7]);
    EXPECT_EQ(std::string("Velmora", 7), std::string(reinterpret_cast<char*>(request + 8), 7));
    for (size_t i = 8 + 7; i < sizeof request; ++i)
        EXPECT_EQ(0, request[i]) << i;
    EXPECT_EQ(0, CIcmpSocket::Checksum(request, sizeof request));
}

TEST(IcmpSocket, OnlyTheMatchingReplyCounts)
{
    const std::vector<uint8_t> good = RawReply(7, 9);
    ASSERT_TRUE(CIcmpSocket::IsReplyTo(good.data(), good.size(), true, 7, 9));
    // Datagram sockets read the ICMP message alone; the kernel owns the id.
    EXPECT_TRUE(CIcmpSocket::IsReplyTo(good.data() + 20, good.size() - 20, false, 1, 9));
    EXPECT_FALSE(CIcmpSocket::IsReplyTo(good.data() + 20, good.size() - 20, false, 1, 10));

    std::vector<uint8_t> ownRequest(20 + 8 + CIcmpSocket::kPayloadSize, 0);
    ownRequest[0] = 0x45;
    CIcmpSocket::BuildRequest(7, 9, ownRequest.data() + 20, ownRequest.size() - 20);
    EXPECT_FALSE(CIcmpSocket::IsReplyTo(ownRequest.data(), ownRequest.size(), true, 7, 9));

    EXPECT_FALSE(CIcmpSocket::IsReplyTo(good.data(), good.size(), true, 8, 9));
    EXPECT_FALSE(CIcmpSocket::IsReplyTo(good.data(), good.size(), true, 7, 8));
    std::vector<uint8_t> damaged = good;
    damaged.back() ^= 1;
    EXPECT_FALSE(CIcmpSocket::IsReplyTo(damaged.data(), damaged.size(), true, 7, 9));
    for (uint8_t first : {0x44, 0x65, 0x4f, 0x00})
    {
        std::vector<uint8_t> badHeader = good;
        badHeader[0] = first;
        EXPECT_FALSE(CIcmpSocket::IsReplyTo(badHeader.data(), badHeader.size(), true, 7, 9)) << int(first);
    }
    for (size_t size : {0, 19, 20, 27})
        EXPECT_FALSE(CIcmpSocket::IsReplyTo(good.data(), size, true, 7, 9)) << size;
    for (size_t size : {0, 7})
        EXPECT_FALSE(CIcmpSocket::IsReplyTo(good.data() + 20, size, false, 7, 9)) << size;
}

TEST(IcmpSocket, RawEchoToLoopback)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "raw ICMP sockets need root";
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ("raw reply", EchoOnce(CIcmpSocket::KIND_RAW, 1000));
}

TEST(IcmpSocket, ClosedSocketGivesAnError)
{
    CIcmpSocket icmp;
    uint32_t rtt = 5;
    EXPECT_EQ(CIcmpSocket::ECHO_ERROR, icmp.Echo(Loopback(), 10, &rtt));
    EXPECT_EQ(0u, rtt);
    EXPECT_EQ(CIcmpSocket::KIND_NONE, icmp.GetKind());
}

TEST(IcmpSocket, KindChosenByWhatTheNamespaceAllows)
{
    SkipWithoutNamespaces();
    struct Case
    {
        bool widen, unprivileged;
        int kinds;
        const char* expected;
    } cases[] = {
        {true, false, CIcmpSocket::KIND_ANY, "dgram reply"},
        {true, true, CIcmpSocket::KIND_ANY, "dgram reply"},
        {false, false, CIcmpSocket::KIND_ANY, "raw reply"},
        {false, false, CIcmpSocket::KIND_DGRAM, "no socket"},
        {false, true, CIcmpSocket::KIND_ANY, "no socket"},
        {true, true, CIcmpSocket::KIND_RAW, "no socket"},
    };
    for (const Case& c : cases)
    {
        pingns::Setup setup;
        setup.widenGroups = c.widen;
        setup.unprivileged = c.unprivileged;
        std::string result, error;
        ASSERT_TRUE(pingns::Run(setup, [&c] { return EchoOnce(c.kinds, 1000); }, &result, &error)) << error;
        EXPECT_EQ(c.expected, result) << c.widen << c.unprivileged << c.kinds;
    }
}

TEST(IcmpSocket, IgnoredEchoesTimeOut)
{
    SkipWithoutNamespaces();
    for (bool widen : {false, true})
    {
        pingns::Setup setup;
        setup.widenGroups = widen;
        setup.ignoreEchoes = true;
        std::string result, error;
        ASSERT_TRUE(pingns::Run(
            setup,
            [] {
                const long long start = testutil::NowMs();
                std::string text = EchoOnce(CIcmpSocket::KIND_ANY, 300);
                const long long took = testutil::NowMs() - start;
                if (took < 290 || took > 800)
                    text += " took " + std::to_string(took);
                return text;
            },
            &result, &error))
            << error;
        EXPECT_EQ(widen ? "dgram timeout" : "raw timeout", result);
    }
}
