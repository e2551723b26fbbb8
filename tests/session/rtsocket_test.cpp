#include "peers/testutil.h"
#include "sockettestutil.h"
#include "platform/sockets.h"
#include "session/routertext.h"
#include "session/rtelnetsocket.h"
#include "core/rtexception.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>

namespace
{
// A loopback listener that accepts nothing by itself: connects complete in the backlog.
struct SilentListener
{
    SilentListener()
    {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int one = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
        listen(fd, 4);
    }
    ~SilentListener() { close(fd); }
    int fd;
    uint16_t port;
};

} // namespace

TEST(RTSocket, RefusedPortGivesConnectError)
{
    CRTelnetSocket s;
    const auto port = static_cast<uint16_t>(testutil::FreePort());
    EXPECT_EQ(ReasonOf([&] { s.Connect("127.0.0.1", port); }), RTE_CONNECT);
    EXPECT_FALSE(s.IsConnected());
}

TEST(RTSocket, SilentServerFailsToConnectAfterTenSeconds)
{
    SilentListener server;
    CRTelnetSocket s;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ReasonOf([&] { s.Connect("127.0.0.1", server.port); }), RTE_CONNECT);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(9900));
    EXPECT_LT(waited, std::chrono::seconds(13));
}

TEST(RTSocket, CallsOnAnUnconnectedOrClosedSocketAreRefused)
{
    CRTelnetSocket s;
    char buf[8];
    EXPECT_TRUE(s.IsOpen());
    EXPECT_EQ(ReasonOf([&] { s.Send("x", 1); }), RTE_SOCKET);
    EXPECT_EQ(ReasonOf([&] { s.Recv(buf, sizeof buf); }), RTE_SOCKET);
    EXPECT_EQ(ReasonOf([&] { s.WaitReadable(10); }), RTE_SOCKET);
    EXPECT_EQ(ReasonOf([&] { s.PollReadable(10); }), 0);

    EXPECT_EQ(s.Close(), 0);
    EXPECT_FALSE(s.IsOpen());
    EXPECT_EQ(s.Close(), -1);
    EXPECT_EQ(ReasonOf([&] { s.PollReadable(10); }), RTE_SOCKET);
    EXPECT_EQ(ReasonOf([&] { s.Connect("127.0.0.1", 23); }), RTE_SOCKET);
}

TEST(RTSocket, LineEnds)
{
    CRTelnetSocket s;
    EXPECT_EQ(s.GetLineEnd(), wxString("\r\n"));
}

TEST(ResolveHost, NumericAndLocalNames)
{
    AddrInfoPtr a = ResolveHost("127.0.0.1", 2323);
    ASSERT_TRUE(a);
    auto* in = reinterpret_cast<sockaddr_in*>(a->ai_addr);
    EXPECT_EQ(ntohs(in->sin_port), 2323);
    EXPECT_EQ(ntohl(in->sin_addr.s_addr), 0x7f000001u);
    EXPECT_TRUE(ResolveHost("localhost", 23));
    EXPECT_FALSE(ResolveHost(nullptr, 23));
}

TEST(RouterText, NarrowsToSevenBitAndWidensByteForByte)
{
    EXPECT_EQ(ToRouterText(wxString::FromUTF8("cat /tmp/\xc3\xa4x \xe2\x82\xac")), "cat /tmp/_x _");
    const std::string bytes("a\xff\x80z", 4);
    const wxString wide = FromRouterText(bytes);
    ASSERT_EQ(wide.length(), 4u);
    EXPECT_EQ(static_cast<unsigned>(wide[1].GetValue()), 0xffu);
    EXPECT_EQ(static_cast<unsigned>(wide[2].GetValue()), 0x80u);
}
