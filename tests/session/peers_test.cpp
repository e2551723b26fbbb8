// Self-tests of the test peers, with plain sockets and the system clients.
#include "peers/childprocess.h"
#include "peers/refusedport.h"
#include "peers/routershell.h"
#include "peers/scriptedserver.h"
#include "peers/sshdpeer.h"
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

// The OpenSSH client against a peer; askpass answers password and passphrase prompts.
struct SshClient
{
    const CSshdPeer& peer;
    std::string dir = MakeTempDir("sshclient");
    std::vector<std::string> options;

    explicit SshClient(const CSshdPeer& p) : peer(p) {}
    ~SshClient() { RemoveTree(dir); }

    int Run(const std::string& command, std::string* out, const std::string& secret = std::string(),
            const std::string& input = std::string())
    {
        std::string askpass = dir + "/askpass";
        WriteFile(askpass, "#!/bin/sh\nprintf '%s\\n' " + ShellQuote(secret) + "\n", 0755);
        std::vector<std::string> argv{"/usr/bin/env", "SSH_ASKPASS=" + askpass, "SSH_ASKPASS_REQUIRE=force",
                                      "/usr/bin/ssh", "-F", "/dev/null", "-o", "StrictHostKeyChecking=no",
                                      "-o", "UserKnownHostsFile=/dev/null", "-o", "LogLevel=ERROR",
                                      "-o", "ConnectTimeout=5", "-o", "NumberOfPasswordPrompts=1",
                                      "-p", std::to_string(peer.Port())};
        argv.insert(argv.end(), options.begin(), options.end());
        argv.push_back(std::string(peer.User()) + "@127.0.0.1");
        if (!command.empty())
            argv.push_back(command);
        return CChildProcess::Run(argv, out, 15000, input, 1000);
    }
};

std::vector<std::string> KeyOnly(const std::string& key)
{
    return {"-o", "BatchMode=yes", "-o", "IdentitiesOnly=yes", "-o", "PreferredAuthentications=publickey",
            "-i", key};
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

TEST(InetutilsTelnetd, NegotiatesAndLogsIn)
{
    CRouterShellOptions opt;
    opt.login = CRouterShellOptions::Login::Password;
    opt.password = "secret";
    opt.prompt = "DrayTek> ";
    CTelnetdPeer peer(opt, CTelnetdPeer::Kind::Inetutils);
    if (!peer.Start())
        GTEST_SKIP() << peer.Reason();
    Fd c(ConnectLoopback(peer.Port()));
    ASSERT_GE(c.fd, 0);
    std::string raw;
    ASSERT_TRUE(RecvUntil(c.fd, raw, "\xff", 3000));
    EXPECT_EQ(static_cast<unsigned char>(raw[0]), 255u);
    std::string got = AnswerTelnet(c.fd, raw);
    ASSERT_TRUE(RecvUntil(c.fd, got, "Password: ", 8000, true)) << got << peer.DaemonLog();
    SendAll(c.fd, "secret\r\n");
    ASSERT_TRUE(RecvUntil(c.fd, got, "DrayTek> ", 3000, true)) << got;
    got.clear();
    SendAll(c.fd, "echo hi\r\n");
    ASSERT_TRUE(RecvUntil(c.fd, got, "DrayTek> ", 3000, true)) << got;
    EXPECT_EQ(got, "echo hi\r\nhi\r\nDrayTek> ");
    EXPECT_NE(peer.ReceivedLog().find("echo hi\r"), std::string::npos) << peer.ReceivedLog();
}

TEST(SshdPeer, KeysPasswordAndOneCommand)
{
    long long start = NowMs();
    CSshdPeer peer;
    if (!peer.Start())
        GTEST_SKIP() << peer.Reason();
    RecordProperty("StartMs", static_cast<int>(NowMs() - start));
    SshClient ssh(peer);
    std::string out;
    ssh.options = KeyOnly(peer.Ed25519Key());
    EXPECT_EQ(ssh.Run("echo hi", &out), 0) << out << peer.SshdLog();
    EXPECT_EQ(out, "hi\r\n");
    out.clear();
    EXPECT_EQ(ssh.Run("bigreply 160000", &out), 0);
    EXPECT_TRUE(out == BigReplyText(160000)) << out.size();

    out.clear();
    ssh.options = {"-o", "IdentitiesOnly=yes", "-o", "PreferredAuthentications=publickey", "-i", peer.EcdsaKey()};
    EXPECT_EQ(ssh.Run("echo ecdsa", &out, peer.EcdsaPassphrase()), 0) << out;
    EXPECT_EQ(out, "ecdsa\r\n");

    out.clear();
    ssh.options = KeyOnly(peer.RsaKey());
    EXPECT_EQ(ssh.Run("echo rsa", &out), 0) << out;
    EXPECT_EQ(out, "rsa\r\n");

    out.clear();
    ssh.options = KeyOnly(peer.UnknownKey());
    EXPECT_NE(ssh.Run("echo no", &out), 0);
    EXPECT_NE(out.find("Permission denied (publickey,password)"), std::string::npos) << out;

    out.clear();
    ssh.options = {"-o", "PreferredAuthentications=password", "-o", "PubkeyAuthentication=no"};
    EXPECT_EQ(ssh.Run("echo pw", &out, peer.Password()), 0) << out << peer.SshdLog();
    EXPECT_EQ(out, "pw\r\n");
    out.clear();
    EXPECT_NE(ssh.Run("echo pw", &out, "wrong"), 0);
}

TEST(SshdPeer, InteractiveShellOnPseudoTerminal)
{
    CSshdPeer peer;
    if (!peer.Start())
        GTEST_SKIP() << peer.Reason();
    SshClient ssh(peer);
    ssh.options = KeyOnly(peer.Ed25519Key());
    ssh.options.push_back("-tt");
    std::string out;
    EXPECT_EQ(ssh.Run("", &out, "", "sh\ncat /etc/hostname\nexit\n"), 0) << out;
    EXPECT_EQ(out, "router# sh\r\nrouter# cat /etc/hostname\r\nrouter\r\nrouter# exit\r\n") << out;
    EXPECT_EQ(peer.ReceivedLog(), "sh\ncat /etc/hostname\nexit\n");
}

TEST(SshdPeer, KeyboardInteractiveOnly)
{
    CSshdPeer peer(CSshdPeer::Auth::KeyboardInteractive);
    if (!peer.Start())
        GTEST_SKIP() << peer.Reason();
    SshClient ssh(peer);
    std::string out;
    ssh.options = KeyOnly(peer.Ed25519Key());
    EXPECT_NE(ssh.Run("echo no", &out), 0);
    EXPECT_NE(out.find("Permission denied (keyboard-interactive)"), std::string::npos) << out;
    out.clear();
    ssh.options = {"-o", "PreferredAuthentications=keyboard-interactive"};
    EXPECT_EQ(ssh.Run("echo kbd", &out, peer.Password()), 0) << out << peer.SshdLog();
    EXPECT_EQ(out, "kbd\r\n");
}

TEST(SshdPeer, PublicKeyOnlyAndNewHostKey)
{
    CSshdPeer peer(CSshdPeer::Auth::PublicKey);
    if (!peer.Start())
        GTEST_SKIP() << peer.Reason();
    SshClient ssh(peer);
    std::string out;
    ssh.options = KeyOnly(peer.UnknownKey());
    EXPECT_NE(ssh.Run("echo no", &out), 0);
    EXPECT_NE(out.find("Permission denied (publickey)"), std::string::npos) << out;

    auto scan = [&] {
        std::string keys;
        CChildProcess::Run({"/usr/bin/ssh-keyscan", "-p", std::to_string(peer.Port()), "127.0.0.1"}, &keys, 10000);
        return keys;
    };
    std::string before = scan();
    EXPECT_NE(before.find("ssh-ed25519"), std::string::npos) << before;
    int port = peer.Port();
    ASSERT_TRUE(peer.RegenerateHostKeys()) << peer.Reason();
    EXPECT_EQ(peer.Port(), port);
    std::string after = scan();
    EXPECT_NE(after.find("ssh-ed25519"), std::string::npos) << after;
    EXPECT_NE(before, after);
    out.clear();
    ssh.options = KeyOnly(peer.Ed25519Key());
    EXPECT_EQ(ssh.Run("echo again", &out), 0) << out;
    EXPECT_EQ(out, "again\r\n");
}

TEST(BusyboxTelnetd, TenMegabyteReplyArrivesWhole)
{
    CTelnetdPeer peer;
    if (!peer.Start())
        GTEST_SKIP() << peer.Reason();
    peer.AddFile("/tmp/big", BigReplyText(2000));
    Fd c(ConnectLoopback(peer.Port()));
    ASSERT_GE(c.fd, 0);
    std::string got;
    ASSERT_TRUE(RecvUntil(c.fd, got, "router# ", 5000, true)) << got;
    got.clear();
    const int lines = 160000; // 10.56 MB
    SendAll(c.fd, "bigreply " + std::to_string(lines) + "\r\n");
    std::string want = "bigreply " + std::to_string(lines) + "\r\n" + BigReplyText(lines) + "router# ";
    ASSERT_TRUE(RecvUntil(c.fd, got, "\r\nrouter# ", 20000, true)) << got.size();
    EXPECT_EQ(got.size(), want.size());
    EXPECT_TRUE(got == want);
    got.clear();
    SendAll(c.fd, "cat /tmp/big\r\n");
    ASSERT_TRUE(RecvUntil(c.fd, got, "\r\nrouter# ", 5000, true)) << got.size();
    EXPECT_TRUE(got == "cat /tmp/big\r\n" + BigReplyText(2000) + "router# ");
}

TEST(ScriptedServer, StopEndsABlockedLargeSend)
{
    CScriptedServer server;
    server.Send(std::string(64 << 20, 'x'));
    ASSERT_TRUE(server.Start());
    Fd c(ConnectLoopback(server.Port()));
    ASSERT_GE(c.fd, 0);
    std::string got;
    ASSERT_TRUE(RecvUntil(c.fd, got, "xxxx", 2000));
    SleepMs(100);
    long long start = NowMs();
    server.Stop();
    EXPECT_LT(NowMs() - start, 1500);
}

TEST(SshdPeer, AllMethodsOffered)
{
    CSshdPeer peer(CSshdPeer::Auth::All);
    if (!peer.Start())
        GTEST_SKIP() << peer.Reason();
    SshClient ssh(peer);
    std::string out;
    ssh.options = KeyOnly(peer.UnknownKey());
    EXPECT_NE(ssh.Run("echo no", &out), 0);
    EXPECT_NE(out.find("Permission denied (publickey,password,keyboard-interactive)"), std::string::npos) << out;
    out.clear();
    ssh.options = {"-o", "PreferredAuthentications=password"};
    EXPECT_EQ(ssh.Run("echo pw", &out, peer.Password()), 0) << out << peer.SshdLog();
    EXPECT_EQ(out, "pw\r\n");
    EXPECT_NE(peer.SshdLog().find("Accepted password for velmora-rt"), std::string::npos) << peer.SshdLog();
}
