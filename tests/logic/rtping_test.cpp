#include "logic/rtping.h"

#include "core/rtexception.h"
#include "peers/netnamespace.h"
#include "peers/pingnamespace.h"
#include "peers/testutil.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
const uint32_t kLost = 0xffffffff;

// Answers the echoes from a script; kLost is an echo without reply.
class CScriptedPing : public CRTPing
{
public:
    explicit CScriptedPing(std::vector<uint32_t> script) : CRTPing([] { return int64_t(1234); }), m_script(script) {}
    bool Echo(const wxString&, uint32_t& rtt) override
    {
        const uint32_t next = m_script.at(m_at++);
        rtt = next == kLost ? 0 : next;
        return next != kLost;
    }
    size_t m_at = 0;

private:
    std::vector<uint32_t> m_script;
};

std::string Describe(const CPingResult& r)
{
    return std::to_string(r.m_ok) + " " + std::to_string(r.m_rtt) + " " + std::to_string(r.m_jitter);
}

void SkipWithoutNamespaces()
{
    const std::string why = netns::WhyUnavailable();
    if (!why.empty())
        GTEST_SKIP() << why;
}

// Runs a real CRTPing in a namespace; its text or the exception's code.
std::string PingInNamespace(const pingns::Setup& setup, const char* host, int timeoutMs = 20000)
{
    std::string result, error;
    const bool ran = pingns::Run(
        setup,
        [host] {
            try
            {
                return Describe(CRTPing().Ping(host));
            }
            catch (const CRTException& e)
            {
                return "code " + std::to_string(e.GetReason());
            }
        },
        &result, &error, timeoutMs);
    return ran ? result : "failed: " + error;
}
} // namespace

TEST(RTPing, RoundTripAndJitterFromTheAnsweredEchoes)
{
    struct Case
    {
        std::vector<uint32_t> echoes;
        const char* expected; // ok, round trip, jitter
    } cases[] = {
        {{10, 30, 20}, "1 20 20"},
        {{10, 30, kLost}, "0 0 0"},
        {{10, kLost, 30}, "1 20 20"},
        {{kLost, kLost, 7}, "1 7 0"},
        {{kLost, 40, 5}, "1 22 35"},
        {{kLost, kLost, kLost}, "0 0 0"},
        {{0, 0, 0}, "1 0 0"},
        {{0xfffffffe, 0xfffffffe, 0xfffffffe}, "1 4294967294 0"},
    };
    for (const Case& c : cases)
    {
        CScriptedPing ping(c.echoes);
        const CPingResult r = ping.Ping("10.0.0.1");
        EXPECT_EQ(c.expected, Describe(r)) << c.echoes[0] << " " << c.echoes[1] << " " << c.echoes[2];
        EXPECT_EQ(3u, ping.m_at);
        EXPECT_EQ(1234, r.m_time);
        EXPECT_EQ(0, r.m_reserved);
    }
}

TEST(RTPing, RealEchoesToLoopback)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "raw ICMP sockets need root";
    for (const char* host : {"127.0.0.1", "127.1.2.3"})
    {
        CRTPing ping;
        uint32_t rtt = 99;
        EXPECT_TRUE(ping.Echo(host, rtt)) << host;
        EXPECT_LT(rtt, 1000u);
        const CPingResult r = ping.Ping(host);
        EXPECT_EQ(1, r.m_ok) << host;
        EXPECT_LT(r.m_rtt, 1000u);
    }
}

TEST(RTPing, DatagramSocketForAnUnprivilegedUser)
{
    SkipWithoutNamespaces();
    pingns::Setup setup;
    setup.widenGroups = true;
    setup.unprivileged = true;
    const std::string result = PingInNamespace(setup, "127.0.0.1");
    EXPECT_EQ("1 ", result.substr(0, 2)) << result;
}

TEST(RTPing, NoIcmpSocketAllowedThrows)
{
    SkipWithoutNamespaces();
    pingns::Setup setup;
    setup.unprivileged = true;
    EXPECT_EQ("code 8", PingInNamespace(setup, "127.0.0.1"));
}

TEST(RTPing, IgnoredEchoesTimeOutAfterASecondEach)
{
    SkipWithoutNamespaces();
    pingns::Setup setup;
    setup.ignoreEchoes = true;
    const long long start = testutil::NowMs();
    EXPECT_EQ("0 0 0", PingInNamespace(setup, "127.0.0.1"));
    const long long took = testutil::NowMs() - start;
    EXPECT_GE(took, 2900);
    EXPECT_LT(took, 6000);
}

TEST(RTPing, BadHostsFailWithoutException)
{
    // In the namespace no name server is reachable, so nothing leaves the test.
    SkipWithoutNamespaces();
    for (const char* host : {"", "256.1.2.3", "no such host", "1.2.3.4.5", "::1"})
        EXPECT_EQ("0 0 0", PingInNamespace(pingns::Setup(), host)) << host;
}
