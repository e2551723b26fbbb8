#include "core/conparams.h"
#include "peers/scriptedserver.h"
#include "peers/sshdpeer.h"
#include "peers/telnetdpeer.h"
#include "peers/testutil.h"
#include "session/hostkeychangedexception.h"
#include "session/memhostkeystore.h"
#include "session/promptscanner.h"
#include "session/rsshsocket.h"
#include "session/telnetlink.h"
#include "sockettestutil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <thread>

using Login = CRouterShellOptions::Login;

namespace
{
const char kPassword[] = "Pw-7seven7";

// A router behind a real daemon: busybox telnetd or sshd, with the scripted shell.
class Router
{
public:
    Router(bool ssh, const CRouterShellOptions& shell) : m_ssh(ssh)
    {
        if (ssh)
        {
            // SSH has authenticated already: the shell asks for nothing more.
            CRouterShellOptions noLogin = shell;
            noLogin.login = Login::None;
            m_sshd = std::make_unique<CSshdPeer>(CSshdPeer::Auth::Password, noLogin);
        }
        else
            m_telnetd = std::make_unique<CTelnetdPeer>(shell);
    }

    bool Start() { return m_ssh ? m_sshd->Start() : m_telnetd->Start(); }
    std::string Reason() const { return m_ssh ? m_sshd->Reason() : m_telnetd->Reason(); }
    std::string Received() const { return m_ssh ? m_sshd->ReceivedLog() : m_telnetd->ReceivedLog(); }
    void AddFile(const std::string& path, const std::string& data)
    {
        m_ssh ? m_sshd->AddFile(path, data) : m_telnetd->AddFile(path, data);
    }

    // The record a user would enter for this router.
    CConParams Params(const CRouterShellOptions& shell) const
    {
        CConParams p;
        p.m_host = wxS("127.0.0.1");
        if (m_ssh)
        {
            p.m_proto = CConParams::PROTO_SSH;
            p.m_port = static_cast<uint16_t>(m_sshd->Port());
            p.m_user = m_sshd->User();
            p.m_password = m_sshd->Password();
        }
        else
        {
            p.m_port = static_cast<uint16_t>(m_telnetd->Port());
            p.m_user = wxString::FromUTF8(shell.user);
            p.m_password = wxString::FromUTF8(shell.password);
        }
        return p;
    }

private:
    bool m_ssh;
    std::unique_ptr<CSshdPeer> m_sshd;
    std::unique_ptr<CTelnetdPeer> m_telnetd;
};

CRouterShellOptions Shell(Login login = Login::LoginPassword, const std::string& prompt = "router# ")
{
    CRouterShellOptions o;
    o.login = login;
    o.user = "admin";
    o.password = kPassword;
    o.prompt = prompt;
    return o;
}

// The record for a telnet router: default user "admin", the test password.
CConParams TelnetParams(const CTelnetdPeer& peer)
{
    CConParams p;
    p.m_host = wxS("127.0.0.1");
    p.m_port = static_cast<uint16_t>(peer.Port());
    p.m_password = kPassword;
    return p;
}

class LinkTest : public testing::TestWithParam<bool>
{
protected:
    void SetUp() override { CRSSHSocket::SetHostKeyStore(&m_keys); }
    void TearDown() override { CRSSHSocket::SetHostKeyStore(nullptr); }
    bool Ssh() const { return GetParam(); }
    // Line end of the router's output as the transport delivers it after an echo.
    std::string EchoEnd() const { return "\r\n"; }

    CMemHostKeyStore m_keys;
};

std::string TransportName(const testing::TestParamInfo<bool>& i)
{
    return i.param ? "Ssh" : "Telnet";
}

#define START_OR_SKIP(router)                   \
    if (!(router).Start())                      \
    GTEST_SKIP() << (router).Reason()
} // namespace

TEST_P(LinkTest, LogsInRunsCommandsAndReadsFiles)
{
    const CRouterShellOptions shell = Shell();
    Router router(Ssh(), shell);
    router.AddFile("/proc/version", "Linux version 2.4.20 (gcc version 3.3.2)\n");
    START_OR_SKIP(router);

    CTelnetLink link;
    link.Connect(router.Params(shell));
    ASSERT_TRUE(link.IsConnected());
    EXPECT_EQ(link.GetPromptChar(), '#');

    // Over SSH the line sent ends in "\n" but the terminal echoes "\r\n": the cut
    // keeps the "\n".
    const std::string lead = Ssh() ? "\n" : "";
    EXPECT_EQ(link.Execute(wxS("echo hello"), 1500), lead + "hello");
    EXPECT_EQ(link.ReadFile(wxS("/proc/version")), "\r\nLinux version 2.4.20 (gcc version 3.3.2)");
    EXPECT_EQ(link.ReadFile(wxS("/proc/missing")), "");
    EXPECT_EQ(link.Execute(wxS("echo again"), 1500), lead + "again");
    // a command that prints nothing gives nothing, not the prompt line
    EXPECT_EQ(link.Execute(wxS("echo 1 > /proc/sys/net/ipv4/route/flush"), 1500), "");

    link.Disconnect();
    EXPECT_FALSE(link.IsConnected());
    EXPECT_EQ(ReasonOf([&] { link.Execute(wxS("echo x"), 100); }), RTE_SOCKET);
}

TEST_P(LinkTest, EmptyCommandOrPathIsRefused)
{
    const CRouterShellOptions shell = Shell();
    Router router(Ssh(), shell);
    START_OR_SKIP(router);
    CTelnetLink link;
    link.Connect(router.Params(shell));
    EXPECT_EQ(ReasonOf([&] { link.Execute(wxString(), 100); }), RTE_EMPTY_ARG);
    EXPECT_EQ(ReasonOf([&] { link.ExecuteRaw(wxString(), 100); }), RTE_EMPTY_ARG);
    EXPECT_EQ(ReasonOf([&] { link.ReadFile(wxString()); }), RTE_EMPTY_ARG);
}

TEST_P(LinkTest, GreaterThanPromptIsLearnedAndHashNoLongerEndsAReply)
{
    const CRouterShellOptions shell = Shell(Login::LoginPassword, "router> ");
    Router router(Ssh(), shell);
    router.AddFile("/etc/motd", "# comment\n# another\nplain line\n");
    START_OR_SKIP(router);
    CTelnetLink link;
    link.Connect(router.Params(shell));
    EXPECT_EQ(link.GetPromptChar(), '>');
    const std::string got = link.ReadFile(wxS("/etc/motd"));
    EXPECT_EQ(got, "\r\n# comment\r\n# another\r\nplain line");
}

TEST_P(LinkTest, PromptCharacterInsideTheOutputEndsTheReadOnlyByTimeOut)
{
    const CRouterShellOptions shell = Shell();
    Router router(Ssh(), shell);
    router.AddFile("/tmp/hash", "a # in the middle\nlast\n");
    START_OR_SKIP(router);
    CTelnetLink link;
    link.Connect(router.Params(shell));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(link.ReadFile(wxS("/tmp/hash")), "\r\na # in the middle\r\nlast");
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1400));
}

TEST_P(LinkTest, TranscriptIsBoundedAndKeepsTheLatestOutput)
{
    const CRouterShellOptions shell = Shell();
    Router router(Ssh(), shell);
    START_OR_SKIP(router);
    CTelnetLink link;
    link.Connect(router.Params(shell));
    link.Execute(wxS("bigreply 200"), 1500); // 13 KiB
    const std::string t = link.GetTranscript();
    EXPECT_LE(t.size(), 4096u + 4095u);
    EXPECT_NE(t.find("line 00000200"), std::string::npos);
    EXPECT_EQ(t.find("line 00000001 "), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Transports, LinkTest, testing::Values(false, true), TransportName);

TEST(TelnetLinkLogin, Variants)
{
    const struct { const char* what; Login login; wxString loginPrompt; int reason; } cases[] = {
        {"login then password", Login::LoginPassword, wxS("Login"), 0},
        {"password only", Login::Password, wxS("Login"), 0},
        {"no login at all", Login::None, wxString(), 0},
        {"refused", Login::Incorrect, wxS("Login"), RTE_LOGIN},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const CRouterShellOptions shell = Shell(c.login);
        CTelnetdPeer peer(shell);
        if (!peer.Start())
            GTEST_SKIP() << peer.Reason();
        CConParams p = TelnetParams(peer);
        p.m_loginPrompt = c.loginPrompt;
        CTelnetLink link;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(ReasonOf([&] { link.Connect(p); }), c.reason) << link.GetTranscript();
        if (c.login == Login::LoginPassword)
        {
            // "router login: " matched without regard to case, no 5-second wait
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
        }
        if (c.reason == 0)
        {
            EXPECT_TRUE(link.IsConnected());
            EXPECT_EQ(link.Execute(wxS("echo ok"), 1500), "ok");
        }
        const std::string received = peer.ReceivedLog();
        if (c.login == Login::Password)
        {
            // the user name is not sent; the password comes with one more line end
            EXPECT_EQ(received.find("admin"), std::string::npos) << received;
            EXPECT_EQ(received.compare(0, sizeof kPassword + 1, std::string(kPassword) + "\r\r"), 0) << received;
        }
        EXPECT_EQ(link.GetTranscript().find(kPassword), std::string::npos) << link.GetTranscript();
    }
}

TEST(TelnetLinkLogin, TypedAheadPasswordNeverShowsInTheTranscript)
{
    // No login dialogue but a record with a password: the shell runs the password as a
    // command and prints it back in its error.
    const CRouterShellOptions shell = Shell(Login::None);
    CTelnetdPeer peer(shell);
    if (!peer.Start())
        GTEST_SKIP() << peer.Reason();
    CConParams p = TelnetParams(peer);
    p.m_loginPrompt.clear();
    p.m_user.clear();
    CTelnetLink link;
    link.Connect(p);
    EXPECT_NE(peer.ReceivedLog().find(kPassword), std::string::npos);
    const std::string t = link.GetTranscript();
    EXPECT_EQ(t.find(kPassword), std::string::npos) << t;
    EXPECT_NE(t.find("********"), std::string::npos) << t;
}

TEST(TelnetLinkLogin, FailureWordInTheGreetingDoesNotFailTheLogin)
{
    CRouterShellOptions shell = Shell();
    shell.banner = "Last login failed from 10.0.0.9\nWelcome\n";
    CTelnetdPeer peer(shell);
    if (!peer.Start())
        GTEST_SKIP() << peer.Reason();
    CConParams p = TelnetParams(peer);
    CTelnetLink link;
    EXPECT_EQ(ReasonOf([&] { link.Connect(p); }), 0) << link.GetTranscript();
}

TEST(TelnetLinkLogin, SshWrongPasswordKeepsItsCode)
{
    CMemHostKeyStore keys;
    CRSSHSocket::SetHostKeyStore(&keys);
    CSshdPeer peer;
    if (!peer.Start())
    {
        CRSSHSocket::SetHostKeyStore(nullptr);
        GTEST_SKIP() << peer.Reason();
    }
    CConParams p;
    p.m_host = wxS("127.0.0.1");
    p.m_proto = CConParams::PROTO_SSH;
    p.m_port = static_cast<uint16_t>(peer.Port());
    p.m_user = peer.User();
    p.m_password = wxS("wrong");
    CTelnetLink link;
    EXPECT_EQ(ReasonOf([&] { link.Connect(p); }), RTE_LOGIN);
    CRSSHSocket::SetHostKeyStore(nullptr);
}

TEST(TelnetLinkLogin, AChangedHostKeyReachesTheCallerWithBothFingerprints)
{
    CMemHostKeyStore keys;
    CRSSHSocket::SetHostKeyStore(&keys);
    CSshdPeer peer;
    if (!peer.Start())
    {
        CRSSHSocket::SetHostKeyStore(nullptr);
        GTEST_SKIP() << peer.Reason();
    }
    const std::string router = "127.0.0.1:" + std::to_string(peer.Port());
    keys.Remember(router, "00:11");
    CConParams p;
    p.m_host = wxS("127.0.0.1");
    p.m_proto = CConParams::PROTO_SSH;
    p.m_port = static_cast<uint16_t>(peer.Port());
    p.m_user = peer.User();
    p.m_password = peer.Password();
    CTelnetLink link;
    try
    {
        link.Connect(p);
        ADD_FAILURE() << "connected with another host key";
    }
    catch (const CHostKeyChangedException& e)
    {
        EXPECT_EQ(e.GetReason(), RTE_SSH_SESSION);
        EXPECT_EQ(e.GetRouter(), router);
        EXPECT_EQ(e.GetKnown(), "00:11");
        EXPECT_EQ(e.GetSeen().size(), 59u);
    }
    std::string kept;
    EXPECT_TRUE(keys.Find(router, kept));
    EXPECT_EQ(kept, "00:11");
    CRSSHSocket::SetHostKeyStore(nullptr);
}

TEST(TelnetLinkHttp, RequestBeforeConnectingGoesToTheRoutersWebInterface)
{
    CScriptedServer web;
    web.ExpectText("\r\n\r\n").Send("HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok").Close();
    ASSERT_TRUE(web.Start());
    const CRouterShellOptions shell = Shell();
    CTelnetdPeer peer(shell);
    if (!peer.Start())
        GTEST_SKIP() << peer.Reason();

    CConParams p = TelnetParams(peer);
    p.m_sendHttpRequest = true;
    CTelnetLink link;
    link.SetHttpPort(static_cast<uint16_t>(web.Port()));
    link.Connect(p);
    EXPECT_TRUE(link.IsConnected());
    const std::string request = web.Received();
    EXPECT_EQ(request.find("GET /setup.cgi?todo=debug HTTP/1.0\r\n"), 0u) << request;
    EXPECT_NE(request.find("Content-type: text/html; charset=utf-8\r\n"), std::string::npos);
    // admin:Pw-7seven7
    EXPECT_NE(request.find("Authorization: Basic YWRtaW46UHctN3NldmVuNw==\r\n"), std::string::npos) << request;
}

TEST(TelnetLinkHttp, PathThatCouldSmuggleHeadersIsNotSent)
{
    CScriptedServer web;
    web.ReadIdle(200).Close();
    ASSERT_TRUE(web.Start());
    const CRouterShellOptions shell = Shell();
    CTelnetdPeer peer(shell);
    if (!peer.Start())
        GTEST_SKIP() << peer.Reason();
    CConParams p = TelnetParams(peer);
    p.m_sendHttpRequest = true;
    p.m_httpRequest = wxS("/x HTTP/1.0\r\nX-Evil: 1");
    CTelnetLink link;
    link.SetHttpPort(static_cast<uint16_t>(web.Port()));
    link.Connect(p);
    EXPECT_TRUE(link.IsConnected());
    EXPECT_EQ(web.Connections(), 0u);
}

TEST(TelnetLinkText, StripAnsiEscapes)
{
    const struct { std::string in, out; } cases[] = {
        {"\x1b[0;32mabc\x1b[0m", "abc"},
        {"router\x1b[1;31m# \x1b[m", "router# "},
        {"keep \x1b" "x lone escape", "keep \x1b" "x lone escape"},
        {"cut at end \x1b[12", "cut at end "},
        {"lone escape at the end \x1b", "lone escape at the end \x1b"},
        {"", ""},
    };
    for (const auto& c : cases)
    {
        std::string b = c.in;
        int n = CTelnetLink::StripAnsiEscapes(&b[0], static_cast<int>(b.size()));
        EXPECT_EQ(b.substr(0, static_cast<size_t>(n)), c.out);
    }
}

namespace
{
// A router on the scripted server: greets with its prompt and takes the two line ends
// of a login without credentials; the steps that follow are the caller's.
CScriptedServer& ScriptedLogin(CScriptedServer& server)
{
    return server.Send("router# ").ExpectText("\r\n\r\n").Send("\r\nrouter# ");
}

CConParams ScriptedParams(const CScriptedServer& server)
{
    CConParams p;
    p.m_host = wxS("127.0.0.1");
    p.m_port = static_cast<uint16_t>(server.Port());
    p.m_loginPrompt.clear();
    p.m_user.clear();
    p.m_shell.clear();
    return p;
}

std::string NumberedCommand(size_t n)
{
    char name[32];
    std::snprintf(name, sizeof name, "c%03zu", n);
    return name;
}
} // namespace

TEST(TelnetLinkText, EscapesCutBetweenTwoReadsAreRemovedWhole)
{
    // A reply and its coloured prompt, cut at every byte: one command for each cut.
    const std::string text = "x\x1b[1;32mgreen\x1b[0m y\x1b(B z\x1b";
    const std::string stream = text + "\r\n\x1b[1;32mrouter\x1b[0m# ";
    CScriptedServer server;
    ScriptedLogin(server);
    for (size_t cut = 1; cut < stream.size(); ++cut)
    {
        const std::string line = NumberedCommand(cut) + "\r\n";
        server.ExpectText(line).Send(line + stream.substr(0, cut)).Pause(30).Send(stream.substr(cut));
    }
    server.ReadIdle(300);
    ASSERT_TRUE(server.Start());
    CTelnetLink link;
    link.Connect(ScriptedParams(server));
    for (size_t cut = 1; cut < stream.size(); ++cut)
    {
        EXPECT_EQ(link.Execute(NumberedCommand(cut), 1500), "xgreen y\x1b(B z\x1b") << "cut at " << cut;
        const std::string t = link.GetTranscript();
        EXPECT_EQ(t.find("\x1b["), std::string::npos) << "cut at " << cut;
        // the blank after the prompt may come after the read ended
        const std::string end = "z\x1b\r\nrouter#";
        EXPECT_EQ(t.find(end, t.size() - end.size() - 1), t.size() - end.size() - (cut + 1 < stream.size()))
            << "cut at " << cut;
    }
}

TEST(PromptScanner, BlockByBlockAgreesWithTheWholeReply)
{
    const std::string replies[] = {
        "cat /proc/net/dev\r\nInter-|   Receive\r\n  eth0: 1 2 3\r\nrouter# ",
        "output # with a hash\r\nrouter# ",
        "router#",
        "   \r\n",
        "echo a>b\r\na>b\r\nrouter> ",
        "",
        "no prompt at all\r\n",
        "# \r\n \t",
    };
    std::mt19937 rng(7);
    for (const std::string& reply : replies)
        for (char prompt : {'#', '>'})
        {
            const bool whole = CPromptScanner::EndsInPrompt(reply, prompt);
            for (int split = 0; split < 20; ++split)
            {
                CPromptScanner scanner(prompt);
                size_t lines = 0;
                for (size_t at = 0; at < reply.size();)
                {
                    size_t len = 1 + rng() % 7;
                    len = std::min(len, reply.size() - at);
                    const bool complete = scanner.Feed(reply.data() + at, len);
                    at += len;
                    EXPECT_EQ(complete, CPromptScanner::EndsInPrompt(reply.substr(0, at), prompt)) << reply;
                }
                for (char ch : reply)
                    lines += ch == '\n';
                EXPECT_EQ(scanner.Complete(), whole) << reply;
                EXPECT_EQ(scanner.Lines(), lines);
            }
        }
    EXPECT_TRUE(CPromptScanner::EndsInPrompt("x\r\nrouter# \r\n", '#'));
    EXPECT_FALSE(CPromptScanner::EndsInPrompt("a#b\r\nrouter# ", '#'));
}

TEST(TelnetLinkText, TranscriptTrimmingDropsLinesFromTheFront)
{
    // What the trimming must give: drop the first line while too long, at most 100 times.
    auto reference = [](std::string t) {
        for (int i = 0; i < 100 && t.size() > 4096; ++i)
        {
            size_t nl = t.find('\n');
            if (nl == std::string::npos)
                break;
            t.erase(0, nl + 1);
        }
        if (t.size() > 4096)
            t.clear();
        return t;
    };
    std::mt19937 rng(11);
    for (int round = 0; round < 300; ++round)
    {
        std::string t;
        const size_t size = rng() % 9000;
        const unsigned lineLen = 1 + rng() % (round % 3 == 0 ? 200 : 30);
        for (size_t i = 0; i < size; ++i)
            t.push_back(rng() % lineLen == 0 ? '\n' : 'x');
        std::string trimmed = t;
        CTelnetLink::TrimTranscript(trimmed);
        ASSERT_EQ(trimmed, reference(t)) << "size " << size << " line length " << lineLen;
    }
    std::string exact(4096, 'y');
    CTelnetLink::TrimTranscript(exact);
    EXPECT_EQ(exact.size(), 4096u);
}

TEST_P(LinkTest, SlowChunkedRepliesAreReadWholeWhileThePausesStayUnderTheTimeOut)
{
    const CRouterShellOptions shell = Shell();
    Router router(Ssh(), shell);
    START_OR_SKIP(router);
    CTelnetLink link;
    link.Connect(router.Params(shell));
    std::string whole;
    for (int i = 1; i <= 8; ++i)
        whole += "\r\nchunked reply line " + std::to_string(i) + " of 8";
    EXPECT_EQ(link.ReadFile(wxS("/tmp/chunked-300")), whole);
    EXPECT_EQ(link.ReadFile(wxS("/tmp/chunked-1200")), whole);
    // a pause longer than the 1500 ms time-out ends the read with the first part
    const std::string first = link.ReadFile(wxS("/tmp/chunked-2000"));
    EXPECT_EQ(first, whole.substr(0, whole.find("\r\nchunked reply line 5")));
}

TEST(TelnetLinkLogin, ColouredPromptIsLearnedAndEscapesNeverReachTheReply)
{
    CRouterShellOptions shell = Shell(Login::LoginPassword, "\x1b[1;32mrouter\x1b[0m:\x1b[1;34m~\x1b[0m# ");
    CTelnetdPeer peer(shell);
    if (!peer.Start())
        GTEST_SKIP() << peer.Reason();
    CConParams p = TelnetParams(peer);
    CTelnetLink link;
    link.Connect(p);
    EXPECT_EQ(link.GetPromptChar(), '#');
    EXPECT_EQ(link.Execute(wxS("echo coloured"), 1500), "coloured");
    EXPECT_EQ(link.GetTranscript().find('\x1b'), std::string::npos);
    EXPECT_NE(link.GetTranscript().find("router:~# "), std::string::npos);
}

TEST(TelnetLinkLogin, EchoedPasswordIsMaskedInTheTranscript)
{
    for (auto echo : {CRouterShellOptions::PasswordEcho::Plain, CRouterShellOptions::PasswordEcho::Stars})
    {
        CRouterShellOptions shell = Shell();
        shell.passwordEcho = echo;
        CTelnetdPeer peer(shell);
        if (!peer.Start())
            GTEST_SKIP() << peer.Reason();
        CConParams p = TelnetParams(peer);
        CTelnetLink link;
        link.Connect(p);
        EXPECT_TRUE(link.IsConnected());
        EXPECT_EQ(link.GetTranscript().find(kPassword), std::string::npos) << link.GetTranscript();
    }
}

namespace
{
// A line of /proc/self/status in bytes ("VmRSS", "VmHWM"); 0 when missing.
size_t StatusBytes(const std::string& key)
{
    const std::string status = testutil::ReadFile("/proc/self/status");
    const size_t at = status.find("\n" + key + ":");
    return at == std::string::npos ? 0 : std::strtoull(status.c_str() + at + key.size() + 2, nullptr, 10) * 1024;
}

// From here on VmHWM is the peak since now.
void ResetPeakMemory()
{
    testutil::WriteFile("/proc/self/clear_refs", "5");
}
} // namespace

TEST(TelnetLinkBounds, AReplyThatNeverEndsFailsAtItsSizeOrTimeBoundAndDropsTheLink)
{
    const size_t MiB = 1024 * 1024;
    const struct
    {
        const char* what;
        std::string reply, mode;
        size_t maxBytes;
        int maxMs;
        const char* said;
    } cases[] = {
        {"size", testutil::BigReplyText(2000), "forever", 4 * MiB, CTelnetLink::kMaxReplyMs, "4 MiB"},
        {"time", "still printing\n", "forever pause=50", CTelnetLink::kMaxReplyBytes, 2000, "2 s"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        CTelnetdPeer peer(Shell());
        peer.AddCommand("flood", c.reply, c.mode);
        if (!peer.Start())
            GTEST_SKIP() << peer.Reason();
        CTelnetLink link;
        link.SetReplyLimits(c.maxBytes, c.maxMs);
        link.Connect(TelnetParams(peer));

        ResetPeakMemory();
        const size_t before = StatusBytes("VmRSS");
        // A reader without bounds would read for ever: then the peer is stopped.
        std::atomic<bool> done{false};
        std::thread guard([&] {
            for (const long long end = testutil::NowMs() + 60000; !done; testutil::SleepMs(20))
                if (StatusBytes("VmRSS") > before + 256 * MiB || testutil::NowMs() > end)
                {
                    peer.Stop();
                    return;
                }
        });
        int reason = 0;
        wxString detail;
        try
        {
            link.Execute(wxS("flood"), 1500);
        }
        catch (const CRTException& e)
        {
            reason = e.GetReason();
            detail = e.GetDetail();
        }
        done = true;
        guard.join();
        EXPECT_EQ(reason, RTE_SOCKET);
        EXPECT_NE(detail.find(c.said), wxString::npos) << detail;
        EXPECT_LT(StatusBytes("VmHWM"), before + 48 * MiB);
        EXPECT_FALSE(link.IsConnected());
        EXPECT_EQ(ReasonOf([&] { link.Execute(wxS("echo x"), 1500); }), RTE_SOCKET);
    }
    // What the program itself allows: the 10 MB benchmark and slow routers pass.
    EXPECT_GE(CTelnetLink::kMaxReplyBytes, 64 * MiB);
    EXPECT_GE(CTelnetLink::kMaxReplyMs, 120000);
}

TEST(TelnetLinkBounds, OutputThatNeverPausesBeforeACommandFailsAtTheTimeBound)
{
    // After its first reply the router trickles on for 15 s, never 25 ms apart.
    CScriptedServer server;
    ScriptedLogin(server).ExpectText("first\r\n").Send("first\r\nok\r\nrouter# ").Pause(100).SendBytewise(
        std::string(3000, '.'), 5);
    ASSERT_TRUE(server.Start());
    CTelnetLink link;
    link.SetReplyLimits(CTelnetLink::kMaxReplyBytes, 1000);
    link.Connect(ScriptedParams(server));
    EXPECT_EQ(link.Execute(wxS("first"), 1500), "ok");
    testutil::SleepMs(300);
    wxString detail;
    EXPECT_EQ(ReasonOf([&] {
                  try
                  {
                      link.Execute(wxS("second"), 1500);
                  }
                  catch (const CRTException& e)
                  {
                      detail = e.GetDetail();
                      throw;
                  }
              }),
              RTE_SOCKET);
    EXPECT_NE(detail.find("1 s"), wxString::npos) << detail;
    EXPECT_FALSE(link.IsConnected());
    EXPECT_EQ(server.Received().find("second"), std::string::npos);
}
