// Self-tests of the test peers, with plain sockets and the system clients.
#include "peers/childprocess.h"
#include "peers/refusedport.h"
#include "peers/routershell.h"
#include "peers/scriptedserver.h"
#include "peers/sshdpeer.h"
#include "peers/telnetdpeer.h"
#include "peers/testutil.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

using namespace testutil;
using namespace std::string_literals;

namespace
{
// In the telnet protocol 251 is WILL and 1 is the echo option, so this is a server's offer to echo
// what the client types.
const std::string kIacWillEcho = CScriptedServer::Iac(251, 1);

// Closes a client socket at scope end.
struct Fd
{
    // May be -1 after a failed connect. Tests assert fd >= 0 right after construction, and the
    // destructor skips a negative value.
    int fd;
    explicit Fd(int f) : fd(f) {}
    ~Fd()
    {
        if (fd >= 0)
            close(fd);
    }
    // A copy would close the same number twice, and by then the number could belong to another
    // open socket.
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
};

// Line ends as the router shell prints them.
std::string Crlf(const std::string& text)
{
    std::string out;
    // Each newline gets a carriage return in front, so "a\nb\n" becomes "a\r\nb\r\n". Text that
    // already has "\r\n" would come out as "\r\r\n", so pass in files with plain newlines.
    for (char ch : text)
        out += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    return out;
}

// The OpenSSH client against a peer; askpass answers password and passphrase prompts.
struct SshClient
{
    // Held by reference, so the peer must outlive the client. The tests declare the peer first,
    // which destroys it last.
    const CSshdPeer& peer;
    std::string dir = MakeTempDir("sshclient");
    // Stays set from one Run to the next. A test that changes its way of logging in assigns a
    // whole new list rather than adding to the old one.
    std::vector<std::string> options;

    explicit SshClient(const CSshdPeer& p) : peer(p) {}
    ~SshClient() { RemoveTree(dir); }

    // Returns the child's result, 0 when the remote command went well. The tests also look for
    // ssh's own "Permission denied" message in out, so out has to carry the client's error output
    // as well. An empty command asks for an interactive shell, which then reads input.
    int Run(const std::string& command, std::string* out, const std::string& secret = std::string(),
            const std::string& input = std::string())
    {
        std::string askpass = dir + "/askpass";
        // Written anew for every run, so the helper answers with the secret of this call; with no
        // secret it prints an empty line. ShellQuote keeps shell characters in the secret from
        // being interpreted, and ssh needs the execute bits to start the script.
        WriteFile(askpass, "#!/bin/sh\nprintf '%s\\n' " + ShellQuote(secret) + "\n", 0755);
        // SSH_ASKPASS_REQUIRE=force makes ssh ask the helper even when a terminal is there. "-F
        // /dev/null" keeps the user's own ssh configuration out of the result. With /dev/null as
        // known hosts file no host key is remembered, so a peer with new host keys is no conflict.
        // A single password prompt makes a wrong password fail at once instead of being asked for
        // again.
        std::vector<std::string> argv{"/usr/bin/env", "SSH_ASKPASS=" + askpass, "SSH_ASKPASS_REQUIRE=force",
                                      "/usr/bin/ssh", "-F", "/dev/null", "-o", "StrictHostKeyChecking=no",
                                      "-o", "UserKnownHostsFile=/dev/null", "-o", "LogLevel=ERROR",
                                      "-o", "ConnectTimeout=5", "-o", "NumberOfPasswordPrompts=1",
                                      "-p", std::to_string(peer.Port())};
        // Must come before the destination, because ssh takes what follows the destination as the
        // remote command. For most settings ssh uses the first value it gets, so an option added
        // here does not replace one set above.
        argv.insert(argv.end(), options.begin(), options.end());
        argv.push_back(std::string(peer.User()) + "@127.0.0.1");
        // Passing an empty argument would not be the same as leaving it out: ssh opens a login
        // shell when no command is given.
        if (!command.empty())
            argv.push_back(command);
        return CChildProcess::Run(argv, out, 15000, input, 1000);
    }
};

std::vector<std::string> KeyOnly(const std::string& key)
{
    // BatchMode turns off all prompts, so a key with a passphrase cannot be used with this list;
    // the ECDSA case spells out its options without it. IdentitiesOnly keeps keys of a running
    // agent from being offered in place of the given one.
    return {"-o", "BatchMode=yes", "-o", "IdentitiesOnly=yes", "-o", "PreferredAuthentications=publickey",
            "-i", key};
}

// A fixture file as the shell prints it.
std::string FixtureText(const std::string& rel)
{
    return Crlf(ReadFile(TestsPath("fixtures/" + rel)));
}

// The pages of a fixture file whose pages are separated by "<<MORE>>" lines.
std::vector<std::string> FixturePages(const std::string& rel)
{
    std::string text = FixtureText(rel);
    std::vector<std::string> pages;
    // The mark ends in "\r\n" because FixtureText has already converted the line ends. The whole
    // line is cut out, so a page ends with the line end of its own last line.
    const std::string mark = "<<MORE>>\r\n";
    // The loop ends through the return inside. Two marks give three pages, no mark gives the whole
    // text as one page, and a mark at the very end gives an empty last page.
    for (size_t at = 0;;)
    {
        size_t next = text.find(mark, at);
        pages.push_back(text.substr(at, next == std::string::npos ? std::string::npos : next - at));
        if (next == std::string::npos)
            return pages;
        at = next + mark.size();
    }
}

bool EndsWith(const std::string& text, const std::string& end)
{
    // The size test has to come first: with a shorter text the subtraction would wrap around to a
    // huge position and compare would throw.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A raw telnet client; Until hands out the stream piece by piece.
struct TelnetClient
{
    int fd;
    // Holds what was received but not yet handed out. Bytes that came in after a needle stay here
    // for the next Until.
    std::string got;
    explicit TelnetClient(int port) : fd(ConnectLoopback(port)) {}
    ~TelnetClient()
    {
        if (fd >= 0)
            close(fd);
    }
    TelnetClient(const TelnetClient&) = delete;
    TelnetClient& operator=(const TelnetClient&) = delete;

    // Everything up to and including needle; what came instead, marked, when it does not come.
    std::string Until(const std::string& needle, int timeoutMs = 3000)
    {
        // On a timeout got is not emptied, so the same bytes are seen again by the next call. The
        // "[no ...]" mark makes a failed comparison show what was missing.
        if (!RecvUntil(fd, got, needle, timeoutMs, true))
            return "[no " + needle + "] " + got;
        // Cuts after the first match. With "a\r\nrouter# b" received and "router# " as needle,
        // "a\r\nrouter# " is returned and "b" waits in got.
        size_t end = got.find(needle) + needle.size();
        std::string out = got.substr(0, end);
        got.erase(0, end);
        return out;
    }
    std::string Ask(const std::string& input, const std::string& needle, int timeoutMs = 3000)
    {
        // Bytes left over from an earlier answer would come first in this one. Comparing the whole
        // result therefore also shows that the previous command printed nothing after its prompt.
        SendAll(fd, input);
        return Until(needle, timeoutMs);
    }
};

// Blocks of a telnet stream with their arrival times, until needle came.
std::vector<std::pair<long long, std::string>> TimedBlocks(int fd, const std::string& needle, int timeoutMs)
{
    std::vector<std::pair<long long, std::string>> blocks;
    std::string all;
    long long end = NowMs() + timeoutMs;
    // The needle is looked for in the joined text, since it can be split over two blocks.
    while (all.find(needle) == std::string::npos && NowMs() < end)
    {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(end - NowMs())) != 1)
            break;
        char buf[4096];
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            break;
        // Takes the telnet negotiation out of the block and answers it, so the needle and the
        // blocks hold plain text.
        std::string data = AnswerTelnet(fd, std::string(buf, static_cast<size_t>(n)));
        // A block of pure negotiation must not be recorded, or its arrival time would look like
        // the start of a reply.
        if (data.empty())
            continue;
        all += data;
        blocks.emplace_back(NowMs(), data);
    }
    return blocks;
}

// Reads separate blocks until the peer closes.
std::vector<std::string> ReadBlocks(int fd, int timeoutMs)
{
    std::vector<std::string> blocks;
    long long end = NowMs() + timeoutMs;
    while (NowMs() < end)
    {
        char buf[4096];
        // One recv gives one block. TCP keeps no message boundaries, so this matches the sender's
        // blocks when there is enough time between them; the scripts put pauses there.
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        // Zero means the peer closed, a negative value an error. Both end the list, and the blocks
        // read so far are returned.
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
    // The steps are queued before Start and run for the connection made below. ExpectText holds
    // back "ok" until the client has sent its line, so "ok" cannot arrive with the earlier bytes.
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
    // The length 4 is needed: built from the bare literal, the string would stop at the zero byte
    // and hold just "x". The trailing 0xff is sent as it stands, not doubled as telnet would do
    // for data.
    ASSERT_TRUE(RecvUntil(c.fd, got, std::string("x\0y\xff", 4), 3000));
    EXPECT_EQ(got, kIacWillEcho + CScriptedServer::Iac(251, 3) + "ab" + std::string("x\0y\xff", 4));
    ASSERT_TRUE(SendAll(c.fd, "user\r\n"));
    std::vector<std::string> rest = ReadBlocks(c.fd, 3000);
    // One block that holds just "ok" shows that the first read had taken all the bytes before it,
    // and that Close added nothing.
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
    // The pauses make the five blocks visible to the reader. Without them the kernel could join
    // "one" and "two" into one recv.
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
    // The text is read before the reset arrives, for which the 50 ms pause leaves time. A reset
    // can throw away data that the client has not read yet.
    RecvUntil(c.fd, got, "reply", 2000);
    EXPECT_EQ(got, "partial reply");
    char buf[16];
    ssize_t n = recv(c.fd, buf, sizeof buf, 0);
    // Saved at once, because the EXPECT macros may run library calls that change errno.
    int err = errno;
    EXPECT_EQ(n, -1);
    EXPECT_EQ(err, ECONNRESET);
}

TEST(ScriptedServer, LongPauseEndsQuicklyOnStop)
{
    CScriptedServer server;
    // Ten seconds is far above the one second allowed for Stop below, so the test fails if Stop
    // waits for the pause to run out.
    server.Pause(10000).Send("late");
    ASSERT_TRUE(server.Start());
    Fd c(ConnectLoopback(server.Port()));
    ASSERT_GE(c.fd, 0);
    ASSERT_TRUE(server.WaitConnections(1, 2000));
    ASSERT_TRUE(SendAll(c.fd, "hello"));
    // Five bytes are the length of "hello". The script is still in its pause here, so input has to
    // be recorded while no step is asking for it.
    EXPECT_TRUE(server.WaitReceived(5, 2000));
    long long start = NowMs();
    server.Stop();
    EXPECT_LT(NowMs() - start, 1000);
    EXPECT_EQ(server.Received(), "hello");
    std::string got;
    // "late" stands behind the pause, so nothing may have been sent even after Stop.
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
        // Closed at the end of each round, so the two connections follow one another and their
        // numbers 0 and 1 are certain.
        Fd c(ConnectLoopback(server.Port()));
        ASSERT_GE(c.fd, 0);
        std::string got;
        EXPECT_TRUE(RecvUntil(c.fd, got, "hi", 2000));
        SendAll(c.fd, "n" + std::to_string(i) + "\n");
        // Appends to got, which still holds "hi". If it is unchanged, the server sent nothing
        // after the client's line.
        RecvIdle(c.fd, got, 1000, 2000);
        EXPECT_EQ(got, "hi");
    }
    EXPECT_EQ(server.ReceivedOn(0), "n0\n");
    EXPECT_EQ(server.ReceivedOn(1), "n1\n");
    // The joined text has the connections in the order they were made, "n0\n" before "n1\n".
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
    // A line is "line " with 5 characters, 8 digits, a blank, 50 letters and "\r\n": 5 + 8 + 1 +
    // 50 + 2 = 66 bytes. Other tests count on this fixed size.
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
    // The input uses every line end the shell has to accept: "\r\n" after wrong, "\r\0" after pw,
    // a bare "\n" after cat and a bare "\r" after bigreply. The s suffix keeps the zero byte in
    // the string. If "\r\n" counted as two ends, an extra empty line and prompt would show up in
    // the output.
    int rc = CChildProcess::Run({wrapper}, &out, 10000,
                                "wrong\r\npw\r\0cat /tmp/x.txt /nope\nbigreply 2\rfoo\r\nexit\n"s);
    EXPECT_EQ(rc, 0) << out;
    // Commands are echoed but the two passwords are not. cat goes on after the file it finds and
    // reports the missing one, and an unknown command does not end the shell.
    EXPECT_EQ(out, "Password: \r\n\r\nLogin incorrect\r\nPassword: \r\nrouter# cat /tmp/x.txt /nope\r\na\r\nb\r\n"
                   "cat: /nope: No such file or directory\r\nrouter# bigreply 2\r\n" +
                       BigReplyText(2) + "router# foo\r\nsh: foo: not found\r\nrouter# exit\r\n");
    // The log is the raw input, with passwords and line ends exactly as sent.
    EXPECT_EQ(ReadFile(CRouterShellOptions::LogPath(dir)),
              "wrong\r\npw\r\0cat /tmp/x.txt /nope\nbigreply 2\rfoo\r\nexit\n"s);
    RemoveTree(dir);
}

TEST(RouterShell, RisingAnswersGrowByTheStepBlocksInTurn)
{
    std::string dir = MakeTempDir("shell");
    CRouterShellOptions opt;
    std::string error;
    std::string wrapper = opt.Install(dir, &error);
    ASSERT_FALSE(wrapper.empty()) << error;
    // Steps for the numbers at the same places; "b2" and the part after a dot are no numbers.
    CRouterShellOptions::AddCommand(dir, "count", "a 1 b2 3.5\nx 10\n", "rising=steps.txt");
    // Two blocks of steps, used in turn and then from the start again. The first read shows the
    // text unchanged. The second adds 5 and 7 to line one: 1 becomes 6 and 3.5 becomes 10.5. The
    // third adds 1 to line one and 2 to line two: 6 becomes 7 and 10 becomes 12. The fourth uses
    // the first block again: 7 + 5 = 12 and 10 + 7 = 17, printed as 17.5.
    WriteFile(CRouterShellOptions::FixtureCopy(dir) + "/steps.txt", "5 7\n<<NEXT>>\n1\n2\n");
    CRouterShellOptions::AddCommand(dir, "escape", "7\n", "rising=../outside.txt");
    // Were this file used, the second escape would print 107 instead of 7.
    WriteFile(dir + "/outside.txt", "100\n");
    std::string out;
    int rc = CChildProcess::Run({wrapper}, &out, 10000, "count\ncount\ncount\ncount\nescape\nescape\nexit\n"s);
    EXPECT_EQ(rc, 0) << out;
    EXPECT_EQ(out, "router# count\r\na 1 b2 3.5\r\nx 10\r\n"
                   "router# count\r\na 6 b2 10.5\r\nx 10\r\n"
                   "router# count\r\na 7 b2 10.5\r\nx 12\r\n"
                   "router# count\r\na 12 b2 17.5\r\nx 12\r\n"
                   "router# escape\r\n7\r\nrouter# escape\r\n7\r\nrouter# exit\r\n")
        << "a steps file outside the fixture is not read";
    RemoveTree(dir);
}

TEST(RouterShell, TheTrafficFixturesCountersMoveWithEveryRead)
{
    std::string dir = MakeTempDir("shell");
    CRouterShellOptions opt;
    opt.fixture = "traffic";
    std::string error;
    std::string wrapper = opt.Install(dir, &error);
    ASSERT_FALSE(wrapper.empty()) << error;
    std::string out;
    // Three reads of the counters, with another file read before the third. The received bytes
    // grow by 180000 and then by 218822, the sent bytes by 38000 and then by 36124. Reading
    // /proc/version must not use up a step.
    int rc = CChildProcess::Run({wrapper}, &out, 10000,
                                "cat /proc/net/dev\ncat /proc/net/dev\ncat /proc/version\ncat /proc/net/dev\nexit\n"s);
    EXPECT_EQ(rc, 0) << out;
    // ppp0's received and sent bytes: the fixture's, then after the first and second steps
    for (const char* row : {"  ppp0:1523371840 1402231    0    0    0     0          0         0 180044211 1120487",
                            "  ppp0:1523551840 1402359    0    0    0     0          0         0 180082211 1120550",
                            "  ppp0:1523770662 1402515    0    0    0     0          0         0 180118335 1120610"})
        EXPECT_NE(out.find(row), std::string::npos) << row << "\n" << out;
    // the files of the base fixture as they are
    EXPECT_NE(out.find(FixtureText("linux26/files/proc/version")), std::string::npos);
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
    // Start fails where the daemon cannot be run, and the test is then skipped with the reason
    // instead of failing. The other telnetd and sshd tests begin the same way.
    if (!peer.Start())
        GTEST_SKIP() << peer.Reason();
    Fd c(ConnectLoopback(peer.Port()));
    ASSERT_GE(c.fd, 0);
    std::string raw;
    // Read without the last argument that the later calls pass, so the first negotiation bytes
    // stay in raw and can be checked.
    ASSERT_TRUE(RecvUntil(c.fd, raw, "\xff", 3000));
    // The cast is needed because char can be signed, in which case 0xff would compare as -1.
    EXPECT_EQ(static_cast<unsigned char>(raw[0]), 255u);
    // The bytes are already out of the socket, so their negotiation has to be answered here or the
    // daemon would get no reply to it. Text that came with them is kept as the start of got.
    std::string got = AnswerTelnet(c.fd, raw);
    ASSERT_TRUE(RecvUntil(c.fd, got, "router login: ", 5000, true)) << got;
    EXPECT_NE(got.find("BusyBox router\r\n"), std::string::npos) << got;
    SendAll(c.fd, "admin\r\n");
    ASSERT_TRUE(RecvUntil(c.fd, got, "Password: ", 3000, true)) << got;
    SendAll(c.fd, "secret\r\n");
    ASSERT_TRUE(RecvUntil(c.fd, got, "router# ", 3000, true)) << got;
    // got has been collecting since the connection began, so this covers the whole login: the
    // password was never echoed.
    EXPECT_EQ(got.find("secret"), std::string::npos);
    got.clear();
    SendAll(c.fd, "cat /proc/version\r\n");
    ASSERT_TRUE(RecvUntil(c.fd, got, "router# ", 3000, true)) << got;
    // The exact answer is the echoed command, the file with "\r\n" line ends and a new prompt.
    EXPECT_EQ(got, "cat /proc/version\r\n" + Crlf(ReadFile(TestsPath("fixtures/basic/files/proc/version"))) +
                       "router# ");
    got.clear();
    SendAll(c.fd, "exit\r\n");
    RecvIdle(c.fd, got, 2000, 3000, true);
    // The shell ends; busybox telnetd may close the connection before it forwards the echo.
    EXPECT_TRUE(got == "exit\r\n" || got.empty()) << got;
    // The searches stop at the carriage return, so they hold whatever byte follows it in the log.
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
    // A prompt other than the usual one shows that the text is taken from the options.
    // Login::Password asks for no user name, so "Password: " is the first prompt.
    opt.prompt = "Vigor> ";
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
    ASSERT_TRUE(RecvUntil(c.fd, got, "Vigor> ", 3000, true)) << got;
    got.clear();
    SendAll(c.fd, "echo hi\r\n");
    ASSERT_TRUE(RecvUntil(c.fd, got, "Vigor> ", 3000, true)) << got;
    EXPECT_EQ(got, "echo hi\r\nhi\r\nVigor> ");
    EXPECT_NE(peer.ReceivedLog().find("echo hi\r"), std::string::npos) << peer.ReceivedLog();
}

TEST(SshdPeer, KeysPasswordAndOneCommand)
{
    long long start = NowMs();
    CSshdPeer peer;
    if (!peer.Start())
        GTEST_SKIP() << peer.Reason();
    // Puts the start-up time of the peer into the test report; it is not checked.
    RecordProperty("StartMs", static_cast<int>(NowMs() - start));
    SshClient ssh(peer);
    std::string out;
    ssh.options = KeyOnly(peer.Ed25519Key());
    EXPECT_EQ(ssh.Run("echo hi", &out), 0) << out << peer.SshdLog();
    // The line end is "\r\n" although a single command runs without a pseudo terminal, so it comes
    // from the shell itself.
    EXPECT_EQ(out, "hi\r\n");
    out.clear();
    EXPECT_EQ(ssh.Run("bigreply 160000", &out), 0);
    // Compared with EXPECT_TRUE so that a failure prints the size and not 160000 * 66 = 10560000
    // bytes of text.
    EXPECT_TRUE(out == BigReplyText(160000)) << out.size();

    out.clear();
    // Like KeyOnly but without BatchMode, since the passphrase of this key has to be asked for
    // through the askpass helper.
    ssh.options = {"-o", "IdentitiesOnly=yes", "-o", "PreferredAuthentications=publickey", "-i", peer.EcdsaKey()};
    EXPECT_EQ(ssh.Run("echo ecdsa", &out, peer.EcdsaPassphrase()), 0) << out;
    EXPECT_EQ(out, "ecdsa\r\n");

    out.clear();
    ssh.options = KeyOnly(peer.RsaKey());
    EXPECT_EQ(ssh.Run("echo rsa", &out), 0) << out;
    EXPECT_EQ(out, "rsa\r\n");

    out.clear();
    // The server does not accept this key, and the client may try nothing else. The message lists
    // what the server offers, which checks the default set of login methods as well.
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
    // Given twice, -t forces a pseudo terminal even though the client's own input is not a
    // terminal.
    ssh.options.push_back("-tt");
    std::string out;
    EXPECT_EQ(ssh.Run("", &out, "", "sh\ncat /etc/hostname\nexit\n"), 0) << out;
    // The input is there from the start, yet each command is echoed after its prompt, when the
    // shell reads it. "sh" prints nothing but a new prompt.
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
    // The key is one the other peers accept. It fails here because this server does not offer
    // public key login at all.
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

    // Fetches the public host keys as a client would see them, so both calls test the running
    // server and not its files.
    auto scan = [&] {
        std::string keys;
        CChildProcess::Run({"/usr/bin/ssh-keyscan", "-p", std::to_string(peer.Port()), "127.0.0.1"}, &keys, 10000);
        return keys;
    };
    std::string before = scan();
    EXPECT_NE(before.find("ssh-ed25519"), std::string::npos) << before;
    int port = peer.Port();
    ASSERT_TRUE(peer.RegenerateHostKeys()) << peer.Reason();
    // Clients keep their address, so the changed key is the one thing they notice.
    EXPECT_EQ(peer.Port(), port);
    std::string after = scan();
    EXPECT_NE(after.find("ssh-ed25519"), std::string::npos) << after;
    EXPECT_NE(before, after);
    out.clear();
    ssh.options = KeyOnly(peer.Ed25519Key());
    // New host keys leave the user's login keys valid, so the same key still gets in.
    EXPECT_EQ(ssh.Run("echo again", &out), 0) << out;
    EXPECT_EQ(out, "again\r\n");
}

TEST(BusyboxTelnetd, TenMegabyteReplyArrivesWhole)
{
    CTelnetdPeer peer;
    if (!peer.Start())
        GTEST_SKIP() << peer.Reason();
    // Added while the daemon is already running; the shell must find it on the later cat.
    peer.AddFile("/tmp/big", BigReplyText(2000));
    Fd c(ConnectLoopback(peer.Port()));
    ASSERT_GE(c.fd, 0);
    std::string got;
    ASSERT_TRUE(RecvUntil(c.fd, got, "router# ", 5000, true)) << got;
    got.clear();
    const int lines = 160000; // 10.56 MB
    SendAll(c.fd, "bigreply " + std::to_string(lines) + "\r\n");
    std::string want = "bigreply " + std::to_string(lines) + "\r\n" + BigReplyText(lines) + "router# ";
    // The needle starts with a line end, so it matches the prompt at the start of a line. On
    // failure only the size is printed.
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
    // 64 << 20 is 67108864 bytes, more than the socket buffers are meant to hold. The client reads
    // just the beginning, so the server gets stuck in its send.
    server.Send(std::string(64 << 20, 'x'));
    ASSERT_TRUE(server.Start());
    Fd c(ConnectLoopback(server.Port()));
    ASSERT_GE(c.fd, 0);
    std::string got;
    ASSERT_TRUE(RecvUntil(c.fd, got, "xxxx", 2000));
    // Gives the server time to fill the buffers, so that Stop meets a send that is really blocked.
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
    // The server is asked with a key it does not know, because the refusal then names every method
    // it offers.
    EXPECT_NE(out.find("Permission denied (publickey,password,keyboard-interactive)"), std::string::npos) << out;
    out.clear();
    ssh.options = {"-o", "PreferredAuthentications=password"};
    EXPECT_EQ(ssh.Run("echo pw", &out, peer.Password()), 0) << out << peer.SshdLog();
    EXPECT_EQ(out, "pw\r\n");
    EXPECT_NE(peer.SshdLog().find("Accepted password for velmora-rt"), std::string::npos) << peer.SshdLog();
}

TEST(BusyboxTelnetd, LinuxBasics)
{
    CTelnetdPeer peer;
    if (!peer.Start())
        GTEST_SKIP() << peer.Reason();
    TelnetClient c(peer.Port());
    ASSERT_GE(c.fd, 0);
    // Also takes the first prompt out of the buffer, so the first answer below starts with its own
    // echo.
    ASSERT_PRED2(EndsWith, c.Until("router# ", 5000), "router# ");
    const std::string version = FixtureText("basic/files/proc/version");
    const std::string slab = FixtureText("basic/files/proc/slabinfo");
    const std::string cpu = "cpu  1013215 2906 308471 46828483 16683 0 25195 0 0 0\r\n";
    const std::string cpu0 = "cpu0 1013215 2906 308471 46828483 16683 0 25195 0 0 0\r\n";
    // The cases cover a doubled slash in a path, pipes with and without blanks, and output sent to
    // a file, which prints nothing. When cat fails in a pipe its error text still appears, because
    // grep filters only normal output. The slabinfo row is cut out of the fixture up to the next
    // "arp_cache", so that row has to stay right behind "ip_dst_cache".
    const struct
    {
        const char* command;
        std::string reply;
    } cases[] = {
        {"sh", ""},
        {"echo MARKER42", "MARKER42\r\n"},
        {"echo 1 > /proc/sys/net/ipv4/route/flush", ""},
        {"cat //proc/version", version},
        {"cat /proc/stat|grep cpu", cpu + cpu0},
        {"cat //proc/stat | grep cpu0", cpu0},
        {"cat /proc/slabinfo|grep ip_dst_cache", slab.substr(slab.find("ip_dst_cache"), slab.find("arp_cache") -
                                                                                           slab.find("ip_dst_cache"))},
        {"cat /proc/nope|grep x", "cat: /proc/nope: No such file or directory\r\n"},
        {"cat /etc/fstab", FixtureText("basic/files/etc/fstab")},
        {"grep cpu0 /proc/stat", cpu0},
    };
    for (const auto& t : cases)
        EXPECT_EQ(c.Ask(std::string(t.command) + "\r\n", "\r\nrouter# "), t.command + "\r\n"s + t.reply + "router# ");
    // Without arguments grep prints its help. The check stops after "BusyBox v" and so does not
    // depend on a version number.
    std::string usage = c.Ask("grep\r\n", "\r\nrouter# ");
    EXPECT_EQ(usage.find("grep\r\nBusyBox v"), 0u) << usage;
    EXPECT_NE(usage.find("\r\nUsage: grep "), std::string::npos) << usage;
    EXPECT_EQ(usage.find("not found"), std::string::npos) << usage;
}

TEST(BusyboxTelnetd, ChunkedRepliesKeepTheirPauses)
{
    CTelnetdPeer peer;
    if (!peer.Start())
        GTEST_SKIP() << peer.Reason();
    // The reply starts 1100 ms after the command and comes in two pieces 400 ms apart.
    peer.AddCommand("late reply", "first\nsecond\n", "delay=1100 chunks=2 pause=400");
    TelnetClient c(peer.Port());
    ASSERT_GE(c.fd, 0);
    ASSERT_PRED2(EndsWith, c.Until("router# ", 5000), "router# ");
    const std::string chunked = FixtureText("basic/files/tmp/chunked.txt");
    const struct
    {
        const char* command;
        std::string reply;
        // Time between the echo and the first piece of the reply. With 0 the two belong to the
        // same group.
        int delay;
        std::vector<int> pauses; // between the groups of blocks that follow the echo
    } cases[] = {
        {"cat /tmp/chunked-300", chunked, 0, {300, 300, 300}},
        {"cat /tmp/chunked-1200", chunked, 0, {1200}},
        {"cat /tmp/chunked-2000", chunked, 0, {2000}},
        {"late reply", "first\r\nsecond\r\n", 1100, {400}},
    };
    for (const auto& t : cases)
    {
        long long sent = NowMs();
        SendAll(c.fd, t.command + "\r\n"s);
        auto blocks = TimedBlocks(c.fd, "\r\nrouter# ", 5000);
        std::string all;
        std::vector<long long> starts; // first block of each group
        long long last = sent;
        for (const auto& b : blocks)
        {
            // A new group starts after more than 150 ms of silence, so a piece that TCP splits
            // into several blocks still counts once. The first block opens a group however quickly
            // it comes.
            if (b.first - last > 150 || starts.empty())
                starts.push_back(b.first);
            last = b.first;
            all += b.second;
        }
        EXPECT_EQ(all, t.command + "\r\n"s + t.reply + "router# ") << t.command;
        // The echo is a group of its own only when there is a delay. "late reply" gives 1 + 1 + 1
        // = 3 groups: echo, first line, second line. "cat /tmp/chunked-300" has three pauses and
        // gives 4.
        size_t groups = t.pauses.size() + 1 + (t.delay ? 1 : 0);
        ASSERT_EQ(starts.size(), groups) << t.command;
        std::vector<int> gaps;
        for (size_t i = 1; i < starts.size(); ++i)
            gaps.push_back(static_cast<int>(starts[i] - starts[i - 1]));
        std::vector<int> want = t.pauses;
        // The wait after the echo is the first gap, so "late reply" expects 1100 and then 400.
        if (t.delay)
            want.insert(want.begin(), t.delay);
        for (size_t i = 0; i < gaps.size(); ++i)
        {
            // A gap may be 50 ms short, as arrival times vary a little, and up to 500 ms long on a
            // busy machine. For a pause of 400 that allows 350 to 899.
            EXPECT_GE(gaps[i], want[i] - 50) << t.command << " gap " << i;
            EXPECT_LT(gaps[i], want[i] + 500) << t.command << " gap " << i;
        }
    }
}

TEST(BusyboxTelnetd, PasswordEchoTypeAheadAndColouredPrompt)
{
    using Echo = CRouterShellOptions::PasswordEcho;
    // Has colour sequences, a single quote and a byte that is not valid UTF-8 on its own. All must
    // reach the client unchanged, and the quote must survive any shell script the prompt passes
    // through.
    const std::string prompt = "\x1b[1;32mrouter's\xbb\x1b[0m# ";
    const struct
    {
        // Stars prints one star for each typed character, six for "s3cret".
        Echo echo;
        const char* shown;
    } cases[] = {{Echo::None, ""}, {Echo::Plain, "s3cret"}, {Echo::Stars, "******"}};
    for (const auto& t : cases)
    {
        CRouterShellOptions opt;
        opt.login = CRouterShellOptions::Login::LoginPassword;
        opt.password = "s3cret";
        opt.passwordEcho = t.echo;
        opt.prompt = prompt;
        // A new peer for each kind of echo, since the options are given when it is built.
        CTelnetdPeer peer(opt);
        if (!peer.Start())
            GTEST_SKIP() << peer.Reason();
        TelnetClient c(peer.Port());
        ASSERT_GE(c.fd, 0);
        ASSERT_PRED2(EndsWith, c.Until("router login: ", 5000), "\r\nrouter login: ");
        // everything typed ahead at once: read later, when each prompt asks for it
        EXPECT_EQ(c.Ask("admin\r\ns3cret\r\necho hi\r\n", "hi\r\n" + prompt),
                  "admin\r\nPassword: "s + t.shown + "\r\n" + prompt + "echo hi\r\nhi\r\n" + prompt);
    }
}

TEST(BusyboxTelnetd, VigorShell)
{
    CRouterShellOptions opt = CRouterShellOptions::Vigor();
    opt.password = "vpw";
    CTelnetdPeer peer(opt);
    if (!peer.Start())
        GTEST_SKIP() << peer.Reason();
    TelnetClient c(peer.Port());
    ASSERT_GE(c.fd, 0);
    ASSERT_PRED2(EndsWith, c.Until("Account:", 5000), "\r\nAccount:");
    EXPECT_EQ(c.Ask("admin\r\n", "Password: "), "admin\r\nPassword: ");
    // The reply begins with a line end and not with "wrong", so the password was not echoed. After
    // a failure the shell asks for the account again, not just for the password.
    EXPECT_EQ(c.Ask("wrong\r\n", "Account:"), "\r\n\r\nLogin failed: invalid account or password.\r\n\r\nAccount:");
    EXPECT_EQ(c.Ask("admin\r\n", "Password: "), "admin\r\nPassword: ");
    EXPECT_EQ(c.Ask("vpw\r\n", "Vigor> "), "\r\nVigor> ");

    const struct
    {
        const char* command;
        std::string reply;
    } cases[] = {
        {"echo 0123456789AB", "% Unknown command: echo 0123456789AB\r\n"},
        {"sh", "% Unknown command: sh\r\n"},
        {"sys version", FixtureText("vigor/out/sys-version.txt")},
        {"ip dhcp status", FixtureText("vigor/out/ip-dhcp-status.txt")},
        {"sys iface", FixtureText("vigor/out/sys-iface.txt")},
    };
    for (const auto& t : cases)
        EXPECT_EQ(c.Ask(t.command + "\r\n"s, "Vigor> "), t.command + "\r\n"s + t.reply + "Vigor> ");
    // The loop compares with the fixture files themselves and would also pass if they lost their
    // contents. These three checks pin down the values that have to be in them.
    EXPECT_NE(cases[2].reply.find("Vigor"), std::string::npos);
    EXPECT_NE(cases[3].reply.find("  WAN IP         : 203.0.113.45\r\n"), std::string::npos);
    EXPECT_NE(cases[4].reply.find("     MAC: 02-1A-2B-3C-4D-5E\r\n"), std::string::npos);

    // The pager: a page, "--- MORE ---" with the cursor back at the line start, one key.
    const std::vector<std::string> pages = FixturePages("vigor/out/show-nat.txt");
    ASSERT_EQ(pages.size(), 3u);
    // "--- MORE ---" is 12 characters wide, so 12 blanks cover it, and the carriage return puts
    // the next page at the start of the same line.
    const std::string pager = "--- MORE ---\r", erase = std::string(12, ' ') + "\r";
    EXPECT_EQ(c.Ask("show nat\r\n", pager), "show nat\r\n" + pages[0] + pager);
    EXPECT_EQ(c.Ask(" ", pager), erase + pages[1] + pager);
    // The last page is followed by the prompt without another pager line.
    EXPECT_EQ(c.Ask(" ", "Vigor> "), erase + pages[2] + "Vigor> ");
    EXPECT_EQ(c.Ask("show nat\r\n", pager), "show nat\r\n" + pages[0] + pager);
    // Leaving the pager wipes its line too, and no further page is printed.
    EXPECT_EQ(c.Ask("q", "Vigor> "), erase + "Vigor> ");
    // The shell ends; busybox telnetd may close the connection before it forwards the echo.
    const std::string bye = c.Ask("exit\r\n", "\r\n");
    // rfind with position 0 asks whether the text starts with the mark that Until puts in front
    // when the needle did not come.
    EXPECT_TRUE(bye == "exit\r\n" || bye.rfind("[no \r\n] ", 0) == 0) << bye;
    // Pager keys are logged like other input: two blanks from the first listing, then "q" from the
    // second. The "\r\n" sent after a command is expected as a single "\r" here.
    EXPECT_NE(peer.ReceivedLog().find("show nat\r  show nat\rq"), std::string::npos) << peer.ReceivedLog();
}

TEST(BusyboxTelnetd, VigorVariants)
{
    CRouterShellOptions opt = CRouterShellOptions::Vigor("vigor-endless");
    opt.login = CRouterShellOptions::Login::None;
    CTelnetdPeer endless(opt);
    if (!endless.Start())
        GTEST_SKIP() << endless.Reason();
    TelnetClient c(endless.Port());
    ASSERT_GE(c.fd, 0);
    ASSERT_PRED2(EndsWith, c.Until("Vigor> ", 5000), "Vigor> ");
    const std::string page = FixtureText("vigor-endless/out/show-nat.txt");
    const std::string pager = "--- MORE --- (q)uit, (space) next page >\r";
    // Computed from the pager text, less one for its carriage return, which takes up no column.
    const std::string erase = std::string(pager.size() - 1, ' ') + "\r";
    EXPECT_EQ(c.Ask("show nat\r\n", pager), "show nat\r\n" + page + pager);
    // This listing has no last page: a blank brings the same page every time, and "q" is the way
    // out. ASSERT stops at the first wrong page instead of waiting through the rest.
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(c.Ask(" ", pager), erase + page + pager) << i;
    EXPECT_EQ(c.Ask("q", "Vigor> "), erase + "Vigor> ");
    // the base fixture answers what the variant does not
    EXPECT_EQ(c.Ask("sys version\r\n", "Vigor> "),
              "sys version\r\n" + FixtureText("vigor/out/sys-version.txt") + "Vigor> ");

    opt.fixture = "vigor-nomac";
    CTelnetdPeer nomac(opt);
    // Asserted and not skipped, because the first peer has already shown that the daemon can run
    // here.
    ASSERT_TRUE(nomac.Start()) << nomac.Reason();
    TelnetClient n(nomac.Port());
    ASSERT_GE(n.fd, 0);
    ASSERT_PRED2(EndsWith, n.Until("Vigor> ", 5000), "Vigor> ");
    std::string iface = n.Ask("sys iface\r\n", "Vigor> ");
    EXPECT_EQ(iface, "sys iface\r\n" + FixtureText("vigor-nomac/out/sys-iface.txt") + "Vigor> ");
    EXPECT_EQ(iface.find("MAC"), std::string::npos);
    // The listing without a MAC must still have its WAN1 entry, so an empty reply would not pass.
    EXPECT_NE(iface.find("WAN1"), std::string::npos);
}

TEST(SshdPeer, OneCommandOfAFixtureWithoutGrep)
{
    CRouterShellOptions opt;
    opt.fixture = "basic-nogrep";
    CSshdPeer peer(CSshdPeer::Auth::Password, opt);
    if (!peer.Start())
        GTEST_SKIP() << peer.Reason();
    SshClient ssh(peer);
    ssh.options = KeyOnly(peer.Ed25519Key());
    // grep is missing both as a command and behind a pipe, and in the pipe the error replaces the
    // output of cat.
    const struct
    {
        const char* command;
        std::string reply;
    } cases[] = {
        {"cat //proc/version", FixtureText("basic/files/proc/version")},
        {"cat /proc/stat|grep cpu", "sh: grep: not found\r\n"},
        {"grep", "sh: grep: not found\r\n"},
        {"cat /tmp/chunked-300", FixtureText("basic/files/tmp/chunked.txt")},
    };
    for (const auto& t : cases)
    {
        std::string out;
        long long start = NowMs();
        // The result is 0 even for "sh: grep: not found", so the text has to be compared to tell
        // the cases apart.
        EXPECT_EQ(ssh.Run(t.command, &out), 0) << out << peer.SshdLog();
        EXPECT_EQ(out, t.reply) << t.command;
        if (std::string(t.command) == "cat /tmp/chunked-300")
        {
            // The reply has three pauses of 300 ms, 900 ms together. There is no upper limit,
            // since the time includes the ssh login.
            EXPECT_GE(NowMs() - start, 900);
        }
    }
}

TEST(SshdPeer, VigorPagerOnPseudoTerminal)
{
    CRouterShellOptions opt = CRouterShellOptions::Vigor();
    // With no login in the shell the prompt comes first; sshd has already checked the key by then.
    opt.login = CRouterShellOptions::Login::None;
    CSshdPeer peer(CSshdPeer::Auth::Password, opt);
    if (!peer.Start())
        GTEST_SKIP() << peer.Reason();
    SshClient ssh(peer);
    ssh.options = KeyOnly(peer.Ed25519Key());
    ssh.options.push_back("-tt");
    std::string out;
    // typed ahead: two blanks for the pager, then the next commands
    EXPECT_EQ(ssh.Run("", &out, "", "show nat\n  echo X\nexit\n"), 0) << out;
    const std::vector<std::string> pages = FixturePages("vigor/out/show-nat.txt");
    ASSERT_EQ(pages.size(), 3u);
    const std::string pager = "--- MORE ---\r", erase = std::string(12, ' ') + "\r";
    // The two blanks are used up by the pager and not echoed, so the next prompt is followed
    // directly by "echo X".
    EXPECT_EQ(out, "Vigor> show nat\r\n" + pages[0] + pager + erase + pages[1] + pager + erase + pages[2] +
                       "Vigor> echo X\r\n% Unknown command: echo X\r\nVigor> exit\r\n");
    // Here the line ends are logged as plain "\n", just as they were typed.
    EXPECT_EQ(peer.ReceivedLog(), "show nat\n  echo X\nexit\n");
}
