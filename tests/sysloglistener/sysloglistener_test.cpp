#include "sysloglistener/sysloglistener.h"

#include "listenerrunner.h"
#include "peers/testutil.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>

namespace
{
// A UDP socket bound to source (a loopback address) that sends to 127.0.0.1:port.
class CUdpSender
{
public:
    explicit CUdpSender(int port, const char* source = "127.0.0.1")
    {
        m_fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        inet_pton(AF_INET, source, &a.sin_addr);
        bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        m_to.sin_family = AF_INET;
        m_to.sin_port = htons(static_cast<uint16_t>(port));
        inet_pton(AF_INET, "127.0.0.1", &m_to.sin_addr);
    }
    ~CUdpSender() { close(m_fd); }
    bool Send(const std::string& d)
    {
        return sendto(m_fd, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&m_to), sizeof m_to) ==
               static_cast<ssize_t>(d.size());
    }
    int LocalPort() const
    {
        sockaddr_in a{};
        socklen_t len = sizeof a;
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len);
        return ntohs(a.sin_port);
    }

private:
    int m_fd;
    sockaddr_in m_to{};
};

int BindUdp(int port)
{
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
    {
        close(fd);
        return -1;
    }
    return fd;
}

void Ignore(void*, const CSysLogMessage&) {}
} // namespace

TEST(SysLogListener, UdpMessageCarriesItsRealSender)
{
    CListenerRunner r;
    ASSERT_EQ(r.SetupResult(), SLR_OK) << r.Listener().LastError();
    // The header claims "router"; the datagram comes from 127.0.0.2.
    CUdpSender s(r.UdpPort(), "127.0.0.2");
    const std::string text = "<38>Jan  5 01:02:03 router dropbear[123]: Password auth succeeded for 'root'\n";
    ASSERT_TRUE(s.Send(text));
    ASSERT_TRUE(r.WaitFor(1));
    const CSysLogMessage m = r.Messages()[0];
    EXPECT_EQ(m.m_raw, text);
    EXPECT_EQ(m.m_senderAddress, "127.0.0.2");
    EXPECT_EQ(m.m_senderPort, s.LocalPort());
    EXPECT_EQ(m.m_transport, SLT_UDP);
    EXPECT_TRUE(m.m_wellFormed);
    EXPECT_FALSE(m.m_truncated);
    EXPECT_EQ(m.m_host, "router");
    EXPECT_EQ(m.m_tag, "dropbear[123]");
    EXPECT_EQ(m.m_message, "Password auth succeeded for 'root'");
    EXPECT_EQ(m.m_timestamp, "Jan  5 01:02:03");
    EXPECT_EQ(m.m_facility, 4);
    EXPECT_EQ(m.m_severity, 6);
}

// What sysklogd and busybox syslogd of the 2.4 era forward: a PRI, then the tag and the
// content, with neither time stamp nor host.
TEST(SysLogListener, DatagramWithoutTimeStampAndHostIsReadAsTagAndContent)
{
    CListenerRunner r;
    ASSERT_EQ(r.SetupResult(), SLR_OK) << r.Listener().LastError();
    CUdpSender s(r.UdpPort(), "127.0.0.3");
    const std::string text = "<4>kernel: ip_conntrack: table full, dropping packet.";
    ASSERT_TRUE(s.Send(text));
    ASSERT_TRUE(r.WaitFor(1));
    const CSysLogMessage m = r.Messages()[0];
    EXPECT_EQ(m.m_raw, text);
    EXPECT_EQ(m.m_senderAddress, "127.0.0.3");
    EXPECT_EQ(m.m_format, SLF_RFC3164);
    EXPECT_TRUE(m.m_wellFormed);
    EXPECT_EQ(m.m_facility, 0);
    EXPECT_EQ(m.m_severity, 4);
    EXPECT_EQ(m.m_host, "");
    EXPECT_EQ(m.m_tag, "kernel");
    EXPECT_EQ(m.m_message, "ip_conntrack: table full, dropping packet.");
    EXPECT_EQ(m.m_timestamp, "");
}

// Odd datagrams: each is delivered as far as it goes (or skipped when empty) and the
// next ordinary one still arrives.
TEST(SysLogListener, OddDatagramsLeaveTheListenerServing)
{
    CListenerRunner r({{SLOPT_MAX_MESSAGE, 1024}});
    ASSERT_EQ(r.SetupResult(), SLR_OK);
    CUdpSender s(r.UdpPort());
    struct
    {
        std::string data;
        bool delivered;
        size_t rawSize;
        bool truncated;
        bool wellFormed;
    } cases[] = {
        {std::string(65000, 'x'), true, 1024, true, false},                           // oversized
        {"<13>Oct 11 22:14:15 h t: " + std::string(3000, 'y'), true, 1024, true, true}, // long, header kept
        {"", false, 0, false, false},                                                 // empty
        {"<13>Oct 1", true, 9, false, true},                                          // cut short
        {"<999>x", true, 6, false, false},                                            // bad PRI
        {std::string("\0\0\xff<", 4), true, 4, false, false},                         // binary
    };
    size_t expected = 0;
    for (const auto& c : cases)
    {
        ASSERT_TRUE(s.Send(c.data));
        ASSERT_TRUE(s.Send("<13>Oct 11 22:14:15 h t: next"));
        expected += c.delivered ? 2 : 1;
        ASSERT_TRUE(r.WaitFor(expected)) << c.data.substr(0, 20);
        const std::vector<CSysLogMessage> got = r.Messages();
        ASSERT_EQ(got.size(), expected);
        const CSysLogMessage& last = got.back();
        EXPECT_EQ(last.m_message, "next");
        if (!c.delivered)
            continue;
        const CSysLogMessage& odd = got[expected - 2];
        EXPECT_EQ(odd.m_raw.size(), c.rawSize);
        EXPECT_EQ(odd.m_raw, c.data.substr(0, c.rawSize));
        EXPECT_EQ(odd.m_truncated, c.truncated);
        EXPECT_EQ(odd.m_wellFormed, c.wellFormed);
        EXPECT_LE(odd.m_facility, 23);
    }
}

TEST(SysLogListener, ManyDatagramsAllArriveInOrder)
{
    CListenerRunner r;
    ASSERT_EQ(r.SetupResult(), SLR_OK);
    CUdpSender s(r.UdpPort());
    const int n = 2000;
    for (int i = 0; i < n; ++i)
    {
        ASSERT_TRUE(s.Send("<13>Oct 11 22:14:15 h t: " + std::to_string(i)));
        if (i % 200 == 199)
        {
            ASSERT_TRUE(r.WaitFor(static_cast<size_t>(i + 1)));
        }
    }
    ASSERT_TRUE(r.WaitFor(n));
    const std::vector<CSysLogMessage> got = r.Messages();
    for (int i = 0; i < n; ++i)
        ASSERT_EQ(got[static_cast<size_t>(i)].m_message, std::to_string(i));
}

TEST(SysLogListener, StopsWithinTwoHundredMilliseconds)
{
    for (bool busy : {false, true})
    {
        CListenerRunner r;
        ASSERT_EQ(r.SetupResult(), SLR_OK);
        std::atomic<bool> sending{busy};
        std::thread flood([&] {
            CUdpSender s(r.UdpPort());
            while (sending)
                s.Send("<13>Oct 11 22:14:15 h t: flood");
        });
        testutil::SleepMs(100);
        const long long t0 = testutil::NowMs();
        r.Stop();
        const long long took = testutil::NowMs() - t0;
        sending = false;
        flood.join();
        EXPECT_LT(took, 200) << (busy ? "flooded" : "idle");
        EXPECT_EQ(r.RunResult(), SLR_OK);
    }
}

TEST(SysLogListener, StopRequestedBeforeRunEndsItAtOnce)
{
    CSysLogListener l;
    l.SetBindAddress("127.0.0.1");
    l.SetOption(SLOPT_UDP_PORT, 0);
    ASSERT_EQ(l.SetupListeners(&Ignore, nullptr), SLR_OK);
    l.RequestStop();
    const long long t0 = testutil::NowMs();
    EXPECT_EQ(l.Run(), SLR_OK);
    EXPECT_LT(testutil::NowMs() - t0, 50);
}

// A taken port is reported by number; the other listener still serves.
TEST(SysLogListener, PortThatCannotBeBoundIsReported)
{
    const int udpTaken = BindUdp(0);
    ASSERT_GE(udpTaken, 0);
    sockaddr_in a{};
    socklen_t len = sizeof a;
    getsockname(udpTaken, reinterpret_cast<sockaddr*>(&a), &len);
    const int udpPort = ntohs(a.sin_port);

    CListenerRunner r({{SLOPT_UDP_PORT, udpPort}});
    EXPECT_EQ(r.SetupResult(), SLR_BIND_FAILED);
    EXPECT_EQ(r.Listener().FailedPorts(), std::vector<int>{udpPort});
    EXPECT_NE(r.Listener().LastError().find("UDP port " + std::to_string(udpPort)), std::string::npos)
        << r.Listener().LastError();
    EXPECT_EQ(r.UdpPort(), 0);
    ASSERT_NE(r.TcpPort(), 0);
    {
        const int fd = testutil::ConnectLoopback(r.TcpPort());
        std::string got;
        EXPECT_TRUE(testutil::RecvUntil(fd, got, "</greeting>", 2000));
        close(fd);
    }
    r.Stop();
    close(udpTaken);

    // Both taken: nothing to serve.
    const int tcpPort = testutil::FreePort();
    const int tcpTaken = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    a.sin_port = htons(static_cast<uint16_t>(tcpPort));
    ASSERT_EQ(bind(tcpTaken, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(listen(tcpTaken, 1), 0);
    const int udpTaken2 = BindUdp(0);
    len = sizeof a;
    getsockname(udpTaken2, reinterpret_cast<sockaddr*>(&a), &len);
    CSysLogListener l;
    l.SetBindAddress("127.0.0.1");
    l.SetOption(SLOPT_LISTENERS, SL_LISTEN_ALL);
    l.SetOption(SLOPT_UDP_PORT, ntohs(a.sin_port));
    l.SetOption(SLOPT_3195_PORT, tcpPort);
    EXPECT_EQ(l.SetupListeners(&Ignore, nullptr), SLR_BIND_FAILED);
    EXPECT_EQ(l.FailedPorts().size(), 2u);
    EXPECT_NE(l.LastError().find("TCP port " + std::to_string(tcpPort)), std::string::npos) << l.LastError();
    EXPECT_EQ(l.Run(), SLR_NO_LISTENER);
    close(tcpTaken);
    close(udpTaken2);
}

TEST(SysLogListener, OptionsAreCheckedAndFixedOnceSetUp)
{
    CSysLogListener l;
    EXPECT_EQ(l.GetOption(SLOPT_UDP_PORT), 514);
    EXPECT_EQ(l.GetOption(SLOPT_3195_PORT), 601);
    EXPECT_EQ(l.GetOption(SLOPT_LISTENERS), SL_LISTEN_UDP);
    struct
    {
        int option;
        int value;
        cSysLogResult result;
    } cases[] = {
        {0, 1, SLR_BAD_OPTION},
        {99, 1, SLR_BAD_OPTION},
        {SLOPT_UDP_PORT, -1, SLR_BAD_VALUE},
        {SLOPT_UDP_PORT, 65536, SLR_BAD_VALUE},
        {SLOPT_3195_PORT, 70000, SLR_BAD_VALUE},
        {SLOPT_LISTENERS, 8, SLR_BAD_VALUE},
        {SLOPT_MAX_SESSIONS, 0, SLR_BAD_VALUE},
        {SLOPT_MAX_MESSAGE, 100, SLR_BAD_VALUE},
        {SLOPT_IDLE_TIMEOUT_MS, 0, SLR_BAD_VALUE},
        {SLOPT_UDP_PORT, 0, SLR_OK},
        {SLOPT_MAX_MESSAGE, 480, SLR_OK},
    };
    for (const auto& c : cases)
        EXPECT_EQ(l.SetOption(static_cast<cSysLogOption>(c.option), c.value), c.result)
            << c.option << "=" << c.value;
    EXPECT_EQ(l.SetBindAddress("localhost"), SLR_BAD_VALUE);
    EXPECT_EQ(l.SetBindAddress("127.0.0.300"), SLR_BAD_VALUE);
    EXPECT_EQ(l.SetBindAddress("127.0.0.1"), SLR_OK);
    EXPECT_EQ(l.Run(), SLR_NOT_SET_UP);
    EXPECT_EQ(l.SetupListeners(nullptr, nullptr), SLR_BAD_VALUE);
    ASSERT_EQ(l.SetupListeners(&Ignore, nullptr), SLR_OK);
    EXPECT_EQ(l.SetOption(SLOPT_UDP_PORT, 1000), SLR_ALREADY_SET_UP);
    EXPECT_EQ(l.SetupListeners(&Ignore, nullptr), SLR_ALREADY_SET_UP);

    CSysLogListener none;
    none.SetOption(SLOPT_LISTENERS, 0);
    EXPECT_EQ(none.SetupListeners(&Ignore, nullptr), SLR_NO_LISTENER);
}

// An exception from the call-back does not end the listener.
TEST(SysLogListener, ThrowingCallbackIsContained)
{
    struct CState
    {
        std::atomic<int> calls{0};
    } state;
    CSysLogListener l;
    l.SetBindAddress("127.0.0.1");
    l.SetOption(SLOPT_UDP_PORT, 0);
    ASSERT_EQ(l.SetupListeners(
                  [](void* u, const CSysLogMessage&) {
                      ++static_cast<CState*>(u)->calls;
                      throw std::runtime_error("owner trouble");
                  },
                  &state),
              SLR_OK);
    std::thread t([&] { l.Run(); });
    CUdpSender s(l.UdpPort());
    for (int i = 0; i < 3; ++i)
        s.Send("<13>x");
    const long long end = testutil::NowMs() + 2000;
    while (state.calls < 3 && testutil::NowMs() < end)
        testutil::SleepMs(5);
    l.RequestStop();
    t.join();
    EXPECT_EQ(state.calls, 3);
}
