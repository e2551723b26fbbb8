/*
 * Drives CRTelnetSocket with a scripted server that sends chosen bytes at chosen moments, and with
 * real telnet daemons that have a router shell behind them. A scripted test lays down its steps
 * first; ConnectTo then starts the server and connects, and the bytes the socket wrote back are
 * compared through Received once WaitReceived has given them time to arrive. This covers the
 * negotiation answers, telnet commands cut across blocks, reads that end on silence and the state
 * after a lost connection. The daemon tests compare whole shell replies, line ends included.
 */
#include "peers/refusedport.h"
#include "peers/scriptedserver.h"
#include "peers/telnetdpeer.h"
#include "peers/testutil.h"
#include "session/rtelnetsocket.h"
#include "sockettestutil.h"

#include <gtest/gtest.h>

#include <chrono>

namespace
{
// Command bytes of the telnet protocol. The raw strings below use the same values: \xff is IAC,
// \xfd is DO and \xf0 is SE.
enum { SE = 240, SB = 250, WILL = 251, WONT = 252, DO = 253, DONT = 254, IAC = 255 };
const std::string kCrLf = "\r\n";

// A negotiation is three bytes: Iac(DO, 1) gives 255 253 1. The byte counts passed to WaitReceived
// rest on this.
std::string Iac(int cmd, int opt)
{
    return CScriptedServer::Iac(cmd, opt);
}

// Connects a telnet socket to a started scripted server.
void ConnectTo(CRTelnetSocket& s, CScriptedServer& server)
{
    // The port is asked for only after Start. A failed ASSERT leaves just this helper, so the
    // calling test still runs on, marked as failed.
    ASSERT_TRUE(server.Start());
    s.Connect("127.0.0.1", static_cast<uint16_t>(server.Port()));
    ASSERT_TRUE(s.IsConnected());
}

// Reads until count bytes came or timeoutMs passes.
std::string ReadCount(CRTelnetSocket& s, size_t count, int timeoutMs)
{
    // The result can be longer than count, since a receive takes whatever has come. Surplus bytes
    // therefore show up in the caller's comparison instead of being cut off.
    std::string got;
    char buf[4096];
    // Waits in steps of 100 ms at most, so that the deadline is looked at again even when nothing
    // comes.
    for (const long long end = testutil::NowMs() + timeoutMs; got.size() < count && testutil::NowMs() < end;)
        if (s.WaitReadable(100))
        {
            const int n = s.Recv(buf, sizeof buf);
            got.append(buf, static_cast<size_t>(n > 0 ? n : 0));
        }
    return got;
}

// Exactly one Recv, for tests about what a single call returns; a result of 0 or less becomes an
// empty string.
std::string RecvOnce(CRTelnetSocket& s, size_t size = 4096)
{
    std::string buf(size, '\0');
    int n = s.Recv(&buf[0], static_cast<int>(size));
    buf.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return buf;
}
} // namespace

TEST(TelnetSocket, AnswersEachNegotiationAsTheTableSays)
{
    // An offer (WILL) is accepted for options 1 and 3 and refused for 24. A request (DO) is
    // granted for 3 only. Option 255, WONT and DONT get no answer.
    const struct { int cmd, opt; std::string answer; } cases[] = {
        {WILL, 1, Iac(DO, 1)},    {WILL, 3, Iac(DO, 3)},     {WILL, 24, Iac(DONT, 24)},
        {DO, 24, Iac(WONT, 24)},  {DO, 31, Iac(WONT, 31)},   {DO, 1, Iac(WONT, 1)},
        {DO, 3, Iac(WILL, 3)},    {WILL, 255, ""},            {DO, 255, ""},
        {WONT, 1, ""},            {DONT, 3, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "command " << c.cmd << " option " << c.opt);
        CScriptedServer server;
        server.Send(Iac(c.cmd, c.opt)).Pause(100).Send("ok> ").ReadIdle(300);
        CRTelnetSocket s;
        ConnectTo(s, server);
        // The pause lets the negotiation arrive alone, yet the first Recv must return the text and
        // not an empty block.
        EXPECT_EQ(RecvOnce(s), "ok> ");
        server.WaitReceived(c.answer.size(), 2000);
        // For the cases without an answer the wait above asks for 0 bytes, so this delay gives an
        // unwanted answer time to show up.
        testutil::SleepMs(50);
        EXPECT_EQ(server.Received(), c.answer);
    }
}

TEST(TelnetSocket, NegotiationOnlyBlockIsAnsweredAndTheReadGoesOn)
{
    CScriptedServer server;
    server.Send(Iac(WILL, 1) + Iac(WILL, 3) + Iac(DO, 31)).Pause(200).Send("login: ").ReadIdle(300);
    CRTelnetSocket s;
    ConnectTo(s, server);
    EXPECT_EQ(RecvOnce(s), "login: ");
    // Three answers of three bytes each, in the order of the requests.
    EXPECT_TRUE(server.WaitReceived(9, 2000));
    EXPECT_EQ(server.Received(), Iac(DO, 1) + Iac(DO, 3) + Iac(WONT, 31));
}

TEST(TelnetSocket, LineEndAfterNegotiationIsSkipped)
{
    CScriptedServer server;
    server.Send(Iac(DO, 24) + kCrLf + "Login: ").ReadIdle(300);
    CRTelnetSocket s;
    ConnectTo(s, server);
    char buf[64] = {};
    // 12 bytes are sent: 3 of negotiation, 2 of line end and 7 of text. Only the 7 are returned.
    EXPECT_EQ(s.Recv(buf, sizeof buf), 7);
    EXPECT_EQ(std::string(buf, 7), "Login: ");
    EXPECT_TRUE(server.WaitReceived(3, 2000));
    EXPECT_EQ(server.Received(), Iac(WONT, 24));
}

TEST(TelnetSocket, CommandsAnywhereAndCutAtEveryPositionAreAnsweredAndTakenOut)
{
    const std::string iacIac = std::string("\xff\xff", 2);
    // Doubled IAC stands for one data byte 255, and a subnegotiation runs up to IAC SE and is
    // dropped without an answer. The literal "a\xff" is split from "b> " because the b would
    // otherwise be read as part of the hex number. Strings holding a NUL need their length given.
    const struct { const char* what; std::string stream, data, answer; } cases[] = {
        {"request after text", "ok" + Iac(DO, 1) + "more> ", "okmore> ", Iac(WONT, 1)},
        {"offer after text", "ok" + Iac(WILL, 3) + "more> ", "okmore> ", Iac(DO, 3)},
        {"data byte 255", "a" + iacIac + "b> ", "a\xff" "b> ", ""},
        {"subnegotiation", "x" + Iac(SB, 24) + std::string("\x01\xff\xf0", 3) + "y> ", "xy> ", ""},
        // inetutils' CR NUL is data, NUL included
        {"CR NUL", std::string("a\r\0b> ", 6), std::string("a\r\0b> ", 6), ""},
    };
    for (const auto& c : cases)
    {
        // The stream again and again, cut at one more byte each time.
        SCOPED_TRACE(c.what);
        CScriptedServer server;
        std::string data, answers;
        // Cuts run from 1 to size - 1, so neither part is empty. The first stream has 2 + 3 + 6 =
        // 11 bytes, hence 10 rounds on one connection, 80 bytes of data and 30 of answers.
        for (size_t cut = 1; cut < c.stream.size(); ++cut)
        {
            // The pauses keep the two parts, and one round and the next, from arriving as one
            // block.
            server.Send(c.stream.substr(0, cut)).Pause(30).Send(c.stream.substr(cut)).Pause(30);
            data += c.data;
            answers += c.answer;
        }
        server.ReadIdle(300);
        CRTelnetSocket s;
        ConnectTo(s, server);
        EXPECT_EQ(ReadCount(s, data.size(), 5000), data);
        server.WaitReceived(answers.size(), 2000);
        testutil::SleepMs(20);
        EXPECT_EQ(server.Received(), answers);
    }
}

TEST(TelnetSocket, LineEndAfterTheOpeningNegotiationIsSkippedWhereverTheBlocksAreCut)
{
    // 3 + 3 + 3 + 2 + 7 = 18 bytes, so 17 cuts, some of them inside the subnegotiation and one
    // between CR and LF.
    const std::string stream = Iac(WILL, 1) + Iac(SB, 24) + std::string("\x01\xff\xf0", 3) + kCrLf + "Login: ";
    for (size_t cut = 1; cut < stream.size(); ++cut)
    {
        SCOPED_TRACE(testing::Message() << "cut at " << cut);
        // A new connection for each cut, because the line end is skipped only after the opening
        // negotiation; once text has come, CR LF is data.
        CScriptedServer server;
        server.Send(stream.substr(0, cut)).Pause(30).Send(stream.substr(cut)).ReadIdle(300);
        CRTelnetSocket s;
        ConnectTo(s, server);
        EXPECT_EQ(ReadCount(s, 7, 3000), "Login: ");
        server.WaitReceived(3, 2000);
        testutil::SleepMs(20);
        // Only the offer is answered; the subnegotiation gets no reply.
        EXPECT_EQ(server.Received(), Iac(DO, 1));
    }
}

TEST(TelnetSocket, AReadReturnsTheDataBeforeACutCommandWithoutWaitingForItsEnd)
{
    CScriptedServer server;
    // The first block ends inside a DO command, and its option byte is sent only after the server
    // has seen "go". A Recv that waited for the rest of the command would hold up the very text
    // that brings it.
    server.Send("ok" + std::string("\xff\xfd", 2)).ExpectText("go").Send("\x01more> ").ReadIdle(300);
    CRTelnetSocket s;
    ConnectTo(s, server);
    EXPECT_EQ(RecvOnce(s), "ok");
    SendText(s, "go");
    EXPECT_EQ(ReadUntil(s, "> ", 3000), "more> ");
    // 2 bytes of "go" and 3 of the answer, which can only follow once the option byte has come.
    EXPECT_TRUE(server.WaitReceived(5, 2000));
    EXPECT_EQ(server.Received(), "go" + Iac(WONT, 1));
}

TEST(TelnetSocket, AFloodOfCommandsWithoutDataEndsTheReceiveWithNothing)
{
    // 200000 bytes of the two-byte no-operation command, with no data among them.
    std::string nops;
    for (int i = 0; i < 100000; ++i)
        nops += std::string("\xff\xf1", 2);
    CScriptedServer server;
    server.Send(nops + "after> ").ReadIdle(300);
    CRTelnetSocket s;
    ConnectTo(s, server);
    // One receive gives up although commands are still arriving, so a peer cannot hold the caller
    // in it for good. The reads that follow work through the rest and reach the text.
    EXPECT_EQ(RecvOnce(s), "");
    EXPECT_EQ(ReadUntil(s, "> ", 3000), "after> ");
}

TEST(TelnetSocket, OneByteBlocksAreReadWhole)
{
    CScriptedServer server;
    server.SendBytewise("router login: ", 3).ReadIdle(300);
    CRTelnetSocket s;
    ConnectTo(s, server);
    EXPECT_EQ(ReadUntil(s, "login: ", 3000), "router login: ");
}

TEST(TelnetSocket, SilenceAfterNegotiationEndsTheReadWithNothing)
{
    CScriptedServer server;
    // The server stays silent for 10 s, longer than the 6 s allowed below, so the read has to end
    // by its own time limit.
    server.Send(Iac(WILL, 1)).Pause(10000);
    CRTelnetSocket s;
    ConnectTo(s, server);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(RecvOnce(s), "");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(6));
    // An empty read after silence leaves the connection open, unlike one after the peer has
    // closed.
    EXPECT_TRUE(s.IsConnected());
    server.Stop();
}

TEST(TelnetSocket, ResetMidReplyGivesSocketErrorAndNoSigpipe)
{
    CScriptedServer server;
    server.Send("part of a repl").Pause(100).Reset();
    CRTelnetSocket s;
    ConnectTo(s, server);
    EXPECT_EQ(RecvOnce(s), "part of a repl");
    // Waits until the reset has been sent, so that the calls below meet a broken connection.
    ASSERT_TRUE(server.WaitScriptDone(0, 3000));
    testutil::SleepMs(50);
    // The first call after a reset need not be the one that fails, so up to five rounds are tried.
    // A write to a broken connection raises SIGPIPE on Linux unless that is suppressed, and it
    // would end the whole test program.
    int reason = ReasonOf([&] {
        for (int i = 0; i < 5; ++i)
        {
            RecvOnce(s);
            SendText(s, "more\r\n");
        }
    });
    EXPECT_EQ(reason, RTE_SOCKET);
    EXPECT_FALSE(s.IsConnected());
    EXPECT_EQ(ReasonOf([&] { SendText(s, "x"); }), RTE_SOCKET);
}

TEST(TelnetSocket, DrainDiscardsPendingInputAndStillAnswers)
{
    CScriptedServer server;
    server.Send(Iac(DO, 24)).Pause(15).Send("old output\r\n").Pause(15).Send("router# ")
        .ExpectText("next\r\n").Send("fresh").ReadIdle(300);
    CRTelnetSocket s;
    ConnectTo(s, server);
    // 12 bytes of "old output\r\n" and 8 of "router# ". The three negotiation bytes are answered
    // but not counted, and the pauses of 15 ms do not end the drain.
    EXPECT_EQ(s.Drain(), 20);
    SendText(s, "next\r\n");
    // The server sends "fresh" only after "next", and the exact match shows that nothing older was
    // left.
    EXPECT_EQ(ReadUntil(s, "fresh", 3000), "fresh");
    EXPECT_EQ(server.Received(), Iac(WONT, 24) + "next\r\n");
}

TEST(TelnetSocket, RefusedPortGivesConnectError)
{
    CRefusedPort refused;
    CRTelnetSocket s;
    EXPECT_EQ(ReasonOf([&] { s.Connect("127.0.0.1", static_cast<uint16_t>(refused.Port())); }), RTE_CONNECT);
}

namespace
{
// Logs into the router shell behind a telnet daemon the way a user at a terminal would.
void LoginDialogue(CRTelnetSocket& s, const CRouterShellOptions& o)
{
    // Each text is sent only after its prompt has been seen, as the user name, password and shell
    // prompt must match the options the peer was started with.
    std::string greeting = ReadUntil(s, "login: ", 5000);
    ASSERT_NE(greeting.find("router login: "), std::string::npos) << greeting;
    SendText(s, o.user + "\r\n");
    ASSERT_NE(ReadUntil(s, "Password: ", 3000).find("Password: "), std::string::npos);
    SendText(s, o.password + "\r\n");
    ASSERT_NE(ReadUntil(s, o.prompt, 3000).find(o.prompt), std::string::npos);
}
} // namespace

// Adds nothing to the base class; it only carries the kind of daemon as the parameter.
class TelnetDaemon : public testing::TestWithParam<CTelnetdPeer::Kind>
{
};

TEST_P(TelnetDaemon, NegotiatesAndLogsIn)
{
    CRouterShellOptions o;
    o.login = CRouterShellOptions::Login::LoginPassword;
    o.user = "admin";
    o.password = "pw-42";
    CTelnetdPeer peer(o, GetParam());
    if (!peer.Start())
        GTEST_SKIP() << peer.Reason();

    CRTelnetSocket s;
    s.Connect("127.0.0.1", static_cast<uint16_t>(peer.Port()));
    LoginDialogue(s, o);
    SendText(s, "echo hello\r\n");
    std::string reply = ReadUntil(s, "router# ", 3000);
    // The two daemons pass on the same shell output with different line ends, and the socket hands
    // both through unchanged. The inetutils text has 10 + 4 + 5 + 4 + 8 = 31 bytes, given as a
    // length because of the NULs.
    if (GetParam() == CTelnetdPeer::Kind::Inetutils)
    {
        // inetutils writes each CR of the shell's output as CR NUL
        EXPECT_EQ(reply, std::string("echo hello\r\0\r\nhello\r\0\r\nrouter# ", 31));
    }
    else
        EXPECT_EQ(reply, "echo hello\r\nhello\r\nrouter# ");
    const std::string log = peer.ReceivedLog();
    EXPECT_NE(log.find("admin"), std::string::npos) << log;
    EXPECT_NE(log.find("pw-42"), std::string::npos) << log;
    EXPECT_NE(log.find("echo hello"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Daemons, TelnetDaemon,
                         testing::Values(CTelnetdPeer::Kind::Busybox, CTelnetdPeer::Kind::Inetutils),
                         [](const testing::TestParamInfo<CTelnetdPeer::Kind>& i) {
                             // The result becomes part of the test name, where only letters,
                             // digits and underscores are allowed.
                             return i.param == CTelnetdPeer::Kind::Busybox ? "Busybox" : "Inetutils";
                         });

TEST(TelnetDaemon, TenMegabyteReplyArrivesWholeAndNothingLeaks)
{
    CTelnetdPeer peer;
    if (!peer.Start())
        GTEST_SKIP() << peer.Reason();
    CRTelnetSocket s;
    s.Connect("127.0.0.1", static_cast<uint16_t>(peer.Port()));
    // With default options the shell prompt comes without a login. It is read here so that the
    // reply starts with the echo.
    ReadUntil(s, "router# ", 5000);

    const int lines = 158900;
    const std::string expected = testutil::BigReplyText(lines);
    // Guards the size the test is meant to have: 158900 lines reach ten million bytes only at
    // about 63 bytes a line.
    ASSERT_GE(expected.size(), 10u * 1000 * 1000);
    const std::string command = "bigreply " + std::to_string(lines) + "\r\n";
    SendText(s, command);
    std::string reply = ReadUntil(s, "\r\nrouter# ", 60000);
    // The 8 is the length of "router# "; the line end before it already belongs to the expected
    // body.
    ASSERT_EQ(reply.size(), command.size() + expected.size() + 8);
    EXPECT_EQ(reply.compare(0, command.size(), command), 0);
    EXPECT_TRUE(reply.compare(command.size(), expected.size(), expected) == 0) << "reply body differs";

    SendText(s, "echo next\r\n");
    // A leftover byte of the long reply would stand before this echo and break the match.
    EXPECT_EQ(ReadUntil(s, "router# ", 3000), "echo next\r\nnext\r\nrouter# ");
}

TEST(TelnetSocket, PeerThatClosesLeavesTheSocketDisconnected)
{
    CScriptedServer server;
    server.Send("bye\r\n").Close();
    CRTelnetSocket s;
    ConnectTo(s, server);
    EXPECT_EQ(ReadUntil(s, "bye\r\n", 2000), "bye\r\n");
    ASSERT_TRUE(server.WaitScriptDone(0, 2000));
    char buf[16];
    // A closed peer also gives 0, as silence does; IsConnected tells the two apart, and sending
    // then throws.
    EXPECT_EQ(s.Recv(buf, sizeof buf), 0);
    EXPECT_FALSE(s.IsConnected());
    EXPECT_EQ(ReasonOf([&] { SendText(s, "more\r\n"); }), RTE_SOCKET);
}
