// Self-tests of the test peers, with plain sockets and the system clients.
#include "peers/childprocess.h"
#include "peers/refusedport.h"
#include "peers/routershell.h"
#include "peers/scriptedserver.h"
#include "peers/telnetdpeer.h"
#include "peers/testutil.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

using namespace testutil;
using namespace std::string_literals;

namespace
{
const std::string kIacWillEcho = CScriptedServer::Iac(251, 1);

// Closes a client socket at scope end.
struct Fd
{
    int fd;
    explicit Fd(int f) : fd(f) {}
    ~Fd()
    {
        if (fd >= 0)
            close(fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
};

// Line ends as the router shell prints them.
std::string Crlf(const std::string& text)
{
    std::string out;
    for (char ch : text)
        out += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    return out;
}

// Reads separate blocks until the peer closes.
std::vector<std::string> ReadBlocks(int fd, int timeoutMs)
{
    std::vector<std::string> blocks;
    long long end = NowMs() + timeoutMs;
    while (NowMs() < end)
    {
        char buf[4096];
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            break;
        blocks.emplace_back(buf, static_cast<size_t>(n));
    }
    return blocks;
}
} // namespace

TEST(ScriptedServer, DeliversStepsByteExactAndRecords)
{
    CScriptedServer server;
    server.Send(kIacWillEcho + CScriptedServer::Iac(251, 3))
        .Pause(60)
        .SendBytewise("ab", 60)
        .Send(std::string("x\0y\xff", 4))
        .ExpectText("user\r\n", 3000)
        .Send("ok")
        .Close();
    ASSERT_TRUE(server.Start());
    Fd c(ConnectLoopback(server.Port()));
    ASSERT_GE(c.fd, 0);
    std::string got;
    ASSERT_TRUE(RecvUntil(c.fd, got, std::string("x\0y\xff", 4), 3000));
    EXPECT_EQ(got, kIacWillEcho + CScriptedServer::Iac(251, 3) + "ab" + std::string("x\0y\xff", 4));
    ASSERT_TRUE(SendAll(c.fd, "user\r\n"));
    std::vector<std::string> rest = ReadBlocks(c.fd, 3000);
    ASSERT_EQ(rest.size(), 1u);
    EXPECT_EQ(rest[0], "ok");
    EXPECT_TRUE(server.WaitScriptDone(0, 1000));
    EXPECT_EQ(server.Received(), "user\r\n");
    EXPECT_EQ(server.ReceivedOn(0), "user\r\n");
    EXPECT_EQ(server.Connections(), 1u);
}

TEST(ScriptedServer, KeepsBlockBoundaries)
{
    CScriptedServer server;
    server.Send("one").Pause(50).Send("two").Pause(50).SendBytewise("xyz", 40).Close();
    ASSERT_TRUE(server.Start());
    Fd c(ConnectLoopback(server.Port()));
    ASSERT_GE(c.fd, 0);
    std::vector<std::string> blocks = ReadBlocks(c.fd, 3000);
    EXPECT_EQ(blocks, (std::vector<std::string>{"one", "two", "x", "y", "z"}));
}

TEST(ScriptedServer, ResetGivesConnectionReset)
{
    CScriptedServer server;
    server.Send("partial reply").Pause(50).Reset();
    ASSERT_TRUE(server.Start());
    Fd c(ConnectLoopback(server.Port()));
    ASSERT_GE(c.fd, 0);
    std::string got;
    RecvUntil(c.fd, got, "reply", 2000);
    EXPECT_EQ(got, "partial reply");
    char buf[16];
    ssize_t n = recv(c.fd, buf, sizeof buf, 0);
    int err = errno;
    EXPECT_EQ(n, -1);
    EXPECT_EQ(err, ECONNRESET);
}

TEST(ScriptedServer, LongPauseEndsQuicklyOnStop)
{
    CScriptedServer server;
    server.Pause(10000).Send("late");
    ASSERT_TRUE(server.Start());
    Fd c(ConnectLoopback(server.Port()));
    ASSERT_GE(c.fd, 0);
    ASSERT_TRUE(server.WaitConnections(1, 2000));
    ASSERT_TRUE(SendAll(c.fd, "hello"));
    EXPECT_TRUE(server.WaitReceived(5, 2000));
    long long start = NowMs();
    server.Stop();
    EXPECT_LT(NowMs() - start, 1000);
    EXPECT_EQ(server.Received(), "hello");
    std::string got;
    RecvIdle(c.fd, got, 200, 1000);
    EXPECT_EQ(got, "");
}

TEST(ScriptedServer, EveryConnectionRunsTheScript)
{
    CScriptedServer server;
    server.Send("hi").ExpectText("\n").Close();
    ASSERT_TRUE(server.Start());
    for (int i = 0; i < 2; ++i)
    {
        Fd c(ConnectLoopback(server.Port()));
        ASSERT_GE(c.fd, 0);
        std::string got;
        EXPECT_TRUE(RecvUntil(c.fd, got, "hi", 2000));
        SendAll(c.fd, "n" + std::to_string(i) + "\n");
        RecvIdle(c.fd, got, 1000, 2000);
        EXPECT_EQ(got, "hi");
    }
    EXPECT_EQ(server.ReceivedOn(0), "n0\n");
    EXPECT_EQ(server.ReceivedOn(1), "n1\n");
    EXPECT_EQ(server.Received(), "n0\nn1\n");
}

TEST(RefusedPort, RefusesConnections)
{
    CRefusedPort port;
    EXPECT_GT(port.Port(), 0);
    EXPECT_EQ(ConnectLoopback(port.Port(), 1000), -1);
}

TEST(RouterShell, BigReplyTextIsDeterministic)
{
    std::string text = BigReplyText(3);
    ASSERT_EQ(text.size(), 3u * 66);
    EXPECT_EQ(text.substr(0, 66), "line 00000001 bcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxy\r\n");
}

TEST(RouterShell, AnswersFromFixtureOnPipes)
{
    std::string dir = MakeTempDir("shell");
    CRouterShellOptions opt;
    opt.login = CRouterShellOptions::Login::Password;
    opt.password = "pw";
    std::string error;
    std::string wrapper = opt.Install(dir, &error);
    ASSERT_FALSE(wrapper.empty()) << error;
    CRouterShellOptions::AddFile(dir, "/tmp/x.txt", "a\nb\n");
    std::string out;
    int rc = CChildProcess::Run({wrapper}, &out, 10000,
                                "wrong\r\npw\r\0cat /tmp/x.txt /nope\nbigreply 2\rfoo\r\nexit\n"s);
    EXPECT_EQ(rc, 0) << out;
    EXPECT_EQ(out, "Password: \r\n\r\nLogin incorrect\r\nPassword: \r\nrouter# cat /tmp/x.txt /nope\r\na\r\nb\r\n"
                   "cat: /nope: No such file or directory\r\nrouter# bigreply 2\r\n" +
                       BigReplyText(2) + "router# foo\r\nsh: foo: not found\r\nrouter# exit\r\n");
    EXPECT_EQ(ReadFile(CRouterShellOptions::LogPath(dir)),
              "wrong\r\npw\r\0cat /tmp/x.txt /nope\nbigreply 2\rfoo\r\nexit\n"s);
    RemoveTree(dir);
}

TEST(BusyboxTelnetd, NegotiatesLogsInAndAnswers)
{
    CRouterShellOptions opt;
    opt.login = CRouterShellOptions::Login::LoginPassword;
    opt.user = "admin";
    opt.password = "secret";
    opt.banner = "BusyBox router\n";
    CTelnetdPeer peer(opt);
    if (!peer.Start())
        GTEST_SKIP() << peer.Reason();
    Fd c(ConnectLoopback(peer.Port()));
    ASSERT_GE(c.fd, 0);
    std::string raw;
    ASSERT_TRUE(RecvUntil(c.fd, raw, "\xff", 3000));
    EXPECT_EQ(static_cast<unsigned char>(raw[0]), 255u);
    std::string got = AnswerTelnet(c.fd, raw);
    ASSERT_TRUE(RecvUntil(c.fd, got, "router login: ", 5000, true)) << got;
    EXPECT_NE(got.find("BusyBox router\r\n"), std::string::npos) << got;
    SendAll(c.fd, "admin\r\n");
    ASSERT_TRUE(RecvUntil(c.fd, got, "Password: ", 3000, true)) << got;
    SendAll(c.fd, "secret\r\n");
    ASSERT_TRUE(RecvUntil(c.fd, got, "router# ", 3000, true)) << got;
    EXPECT_EQ(got.find("secret"), std::string::npos);
    got.clear();
    SendAll(c.fd, "cat /proc/version\r\n");
    ASSERT_TRUE(RecvUntil(c.fd, got, "router# ", 3000, true)) << got;
    EXPECT_EQ(got, "cat /proc/version\r\n" + Crlf(ReadFile(TestsPath("fixtures/basic/files/proc/version"))) +
                       "router# ");
    got.clear();
    SendAll(c.fd, "exit\r\n");
    RecvIdle(c.fd, got, 2000, 3000, true);
    EXPECT_EQ(got, "exit\r\n");
    std::string log = peer.ReceivedLog();
    EXPECT_NE(log.find("admin\r"), std::string::npos) << log;
    EXPECT_NE(log.find("secret\r"), std::string::npos) << log;
    EXPECT_NE(log.find("cat /proc/version\r"), std::string::npos) << log;
}
