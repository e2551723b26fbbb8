// The syslog server thread with real senders on loopback: util-linux logger, busybox
// syslogd, plain datagrams and an RFC 3195 RAW session; stopping and busy ports.

#include "logic/syslogsrv.h"

#include "core/rtexception.h"
#include "peers/busyboxsyslogd.h"
#include "peers/childprocess.h"
#include "peers/testutil.h"
#include "peers/wxtestenvironment.h"
#include "session/commandcode.h"
#include "session/commandresult.h"
#include "sysloglistener/beeptestclient.h"

#include <gtest/gtest.h>

#include <wx/app.h>

#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Gets the server's events on the test thread and drains its results.
class CSyslogSink : public wxEvtHandler
{
public:
    CSyslogSink()
    {
        Bind(wxEVT_SYSLOG_MESSAGE, [this](wxThreadEvent& e) {
            ++events;
            ids.push_back(e.GetId());
        });
    }

    bool WaitFor(CSysLogSrv& server, const std::function<bool()>& pred, int timeoutMs = 5000)
    {
        return DrainUntil(server, results, pred, timeoutMs);
    }
    bool WaitForCount(CSysLogSrv& server, size_t count, int timeoutMs = 5000)
    {
        return WaitFor(server, [&] { return results.size() >= count; }, timeoutMs);
    }

    int events = 0;
    std::vector<int> ids;
    std::vector<CCommandResult> results;
};

// A started server on loopback with any free ports.
std::unique_ptr<CSysLogSrv> StartServer(CSyslogSink& sink, int listeners = SL_LISTEN_UDP, int udpPort = 0,
                                        int tcpPort = 0)
{
    auto server = std::make_unique<CSysLogSrv>(&sink, udpPort, tcpPort, listeners, "127.0.0.1");
    server->Start();
    return server;
}

bool WaitListening(CSyslogSink& sink, CSysLogSrv& server)
{
    return sink.WaitFor(server, [&] { return server.IsListening(); });
}

std::string Narrow(const wxString& s)
{
    std::string out;
    for (const wxUniChar c : s)
        out += static_cast<char>(c.GetValue() & 0xFF);
    return out;
}

struct CLoggerCase
{
    const char* name;
    std::vector<std::string> args;
    std::string text;
    int facility;
    int severity;
    std::string tag; // ending in "[": the tag starts with it and ends with "]"
};
} // namespace

TEST(SysLogSrv, UtilLinuxLoggerMessagesBecomeResults)
{
    const std::string logger = testutil::FindProgram({"/usr/bin/logger", "/bin/logger"});
    if (logger.empty())
        GTEST_SKIP() << "util-linux logger missing (package bsdutils)";
    CSyslogSink sink;
    auto server = StartServer(sink);
    ASSERT_TRUE(WaitListening(sink, *server));
    const std::vector<CLoggerCase> cases = {
        {"rfc3164", {"--rfc3164", "-t", "vtag", "-p", "local3.warning"}, "hello 3164", 19, 4, "vtag"},
        {"rfc3164 pid", {"--rfc3164", "-i", "-t", "vtag", "-p", "daemon.info"}, "with pid", 3, 6, "vtag["},
        {"rfc5424", {"--rfc5424", "-t", "vtag", "-p", "auth.err"}, "hello 5424", 4, 3, "vtag"},
        {"rfc5424 pid", {"--rfc5424", "-i", "-t", "vtag", "-p", "mail.crit"}, "auth failure here", 2, 2, "vtag["},
    };
    for (const CLoggerCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const int64_t before = static_cast<int64_t>(std::time(nullptr));
        std::vector<std::string> argv = {logger, "-n", "127.0.0.1", "-P", std::to_string(server->GetUdpPort()), "-d"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        argv.push_back(c.text);
        std::string out;
        ASSERT_EQ(CChildProcess::Run(argv, &out), 0) << out;
        const size_t want = sink.results.size() + 1;
        ASSERT_TRUE(sink.WaitForCount(*server, want));
        ASSERT_EQ(sink.results.size(), want);
        const CCommandResult& r = sink.results.back();
        const CSysLogRecord& s = r.m_sysLog;
        SCOPED_TRACE(Narrow(s.m_rawText));
        EXPECT_EQ(r.m_code, CMD_SYSLOG_MESSAGE);
        EXPECT_EQ(s.m_senderAddress, "127.0.0.1");
        EXPECT_TRUE(testutil::IsThisHost(s.m_host.ToStdString())) << s.m_host;
        EXPECT_EQ(s.m_facility, c.facility);
        EXPECT_EQ(s.m_severity, c.severity);
        if (c.tag.back() == '[')
        {
            EXPECT_TRUE(s.m_tag.StartsWith(c.tag)) << s.m_tag;
            EXPECT_TRUE(s.m_tag.EndsWith("]")) << s.m_tag;
        }
        else
            EXPECT_EQ(s.m_tag, c.tag);
        EXPECT_EQ(s.m_message, c.text);
        EXPECT_FALSE(s.m_eventTime.empty());
        EXPECT_TRUE(s.m_rawText.StartsWith("<"));
        EXPECT_TRUE(s.m_rawText.Contains(c.text));
        EXPECT_GE(s.m_receiveTime, before);
        EXPECT_LE(s.m_receiveTime, static_cast<int64_t>(std::time(nullptr)));
        EXPECT_FALSE(s.m_mailed);
    }
    EXPECT_GE(sink.events, 1);
    for (const int id : sink.ids)
        EXPECT_EQ(id, 0);
}

// busybox syslogd forwards without the host name, so the host is the sender's address.
TEST(SysLogSrv, BusyboxSyslogdForwardsBusyboxLogger)
{
    const std::string missing = CBusyboxSyslogd::Missing();
    if (!missing.empty())
        GTEST_SKIP() << missing;
    CSyslogSink sink;
    auto server = StartServer(sink);
    ASSERT_TRUE(WaitListening(sink, *server));
    CBusyboxSyslogd daemon;
    std::string error;
    ASSERT_TRUE(daemon.Start(server->GetUdpPort(),
                             {"-t 'dropbear[12]' -p authpriv.warning 'Password auth succeeded for root'",
                              "-p local7.err 'no tag: given'"},
                             &error))
        << error;
    const bool arrived = sink.WaitForCount(*server, 2, 8000);
    const std::string log = daemon.Stop();
    ASSERT_TRUE(arrived) << "got " << sink.results.size() << "; daemon log: " << log;

    const passwd* pw = getpwuid(geteuid());
    const struct
    {
        std::string tag;
        int facility, severity;
        std::string message;
    } want[] = {
        {"dropbear[12]", 10, 4, "Password auth succeeded for root"},
        {pw ? pw->pw_name : "", 23, 3, "no tag: given"},
    };
    ASSERT_EQ(sink.results.size(), 2u);
    for (size_t i = 0; i < 2; ++i)
    {
        const CSysLogRecord& s = sink.results[i].m_sysLog;
        SCOPED_TRACE(Narrow(s.m_rawText));
        EXPECT_EQ(sink.results[i].m_code, CMD_SYSLOG_MESSAGE);
        EXPECT_EQ(s.m_senderAddress, "127.0.0.1");
        EXPECT_EQ(s.m_host, "127.0.0.1");
        EXPECT_EQ(s.m_tag, want[i].tag);
        EXPECT_EQ(s.m_facility, want[i].facility);
        EXPECT_EQ(s.m_severity, want[i].severity);
        EXPECT_EQ(s.m_message, want[i].message);
        EXPECT_FALSE(s.m_eventTime.empty());
    }
    EXPECT_GE(sink.events, 1);
}

// Datagrams written here: the header fields, and the whole text widened byte for byte.
TEST(SysLogSrv, DatagramFieldsWidenedByteForByte)
{
    const struct
    {
        const char* name;
        std::string data;
        bool wellFormed;
        std::string host, tag, message, eventTime;
        int facility, severity;
    } cases[] = {
        {"header", "<34>Oct 11 22:14:15 router dropbear[123]: auth failure", true, "router", "dropbear[123]",
         "auth failure", "Oct 11 22:14:15", 4, 2},
        {"8-bit", "<13>Oct  1 02:03:04 gw app: caf\xE9 \xFF\x80", true, "gw", "app", "caf\xE9 \xFF\x80",
         "Oct  1 02:03:04", 1, 5},
        {"no time stamp and host", "<4>kernel: ip_conntrack: table full, dropping packet.", true, "127.0.0.1",
         "kernel", "ip_conntrack: table full, dropping packet.", "", 0, 4},
        {"no time stamp, no tag", "<11>link down", true, "127.0.0.1", "", "link down", "", 1, 3},
        {"no header", "no header at all \xE9", false, "127.0.0.1", "", "no header at all \xE9", "", 1, 5},
        {"bad pri", "<999>Oct 11 22:14:15 router app: text", false, "127.0.0.1", "",
         "<999>Oct 11 22:14:15 router app: text", "", 1, 5},
    };
    CSyslogSink sink;
    auto server = StartServer(sink);
    ASSERT_TRUE(WaitListening(sink, *server));
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(testutil::SendUdp("127.0.0.1", server->GetUdpPort(), c.data));
        const size_t want = sink.results.size() + 1;
        ASSERT_TRUE(sink.WaitForCount(*server, want));
        const CSysLogRecord& s = sink.results.back().m_sysLog;
        EXPECT_EQ(s.m_rawText.length(), c.data.size());
        EXPECT_EQ(Narrow(s.m_rawText), c.data);
        EXPECT_EQ(s.m_senderAddress, "127.0.0.1");
        EXPECT_EQ(Narrow(s.m_host), c.host);
        EXPECT_EQ(Narrow(s.m_tag), c.tag);
        EXPECT_EQ(Narrow(s.m_message), c.message);
        EXPECT_EQ(s.m_message.length(), c.message.size());
        EXPECT_EQ(Narrow(s.m_eventTime), c.eventTime);
        EXPECT_EQ(s.m_facility, c.facility);
        EXPECT_EQ(s.m_severity, c.severity);
    }
    // Characters 0xE9 and 0xFF, not decoded as UTF-8.
    EXPECT_EQ(sink.results[1].m_sysLog.m_message[3].GetValue(), 0xE9u);
}

// Several datagrams before the test thread looks: each one is a result, in order, and
// the events tell of them without one per message being needed.
TEST(SysLogSrv, WaitingResultsAreAllTaken)
{
    CSyslogSink sink;
    auto server = StartServer(sink);
    ASSERT_TRUE(WaitListening(sink, *server));
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(
            testutil::SendUdp("127.0.0.1", server->GetUdpPort(), "<14>Oct 11 22:14:15 gw app: n" + std::to_string(i)));
    ASSERT_TRUE(sink.WaitForCount(*server, 20));
    ASSERT_EQ(sink.results.size(), 20u);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(sink.results[static_cast<size_t>(i)].m_sysLog.m_message, "n" + std::to_string(i));
    EXPECT_GE(sink.events, 1);
    EXPECT_LE(sink.events, 20);
}

TEST(SysLogSrv, Rfc3195RawSessionFromConnectionSource)
{
    CSyslogSink sink;
    auto server = StartServer(sink, SL_LISTEN_ALL);
    ASSERT_TRUE(WaitListening(sink, *server));
    ASSERT_NE(server->GetRfc3195Port(), 0);
    CBeepTestClient c;
    ASSERT_TRUE(c.Connect(server->GetRfc3195Port()));
    ASSERT_TRUE(c.Greet()) << c.m_protocolErrors;
    ASSERT_TRUE(c.StartChannel(1, CBeepTestClient::kRawUri)) << c.m_protocolErrors;
    ASSERT_TRUE(c.SendRaw(1, {"<38>Oct 11 22:14:15 router dropbear[7]: auth failure\r\njunk\r\n"}));
    ASSERT_TRUE(sink.WaitForCount(*server, 2));
    ASSERT_EQ(sink.results.size(), 2u);
    const CSysLogRecord& a = sink.results[0].m_sysLog;
    EXPECT_EQ(a.m_host, "router");
    EXPECT_EQ(a.m_tag, "dropbear[7]");
    EXPECT_EQ(a.m_message, "auth failure");
    EXPECT_EQ(a.m_facility, 4);
    EXPECT_EQ(a.m_severity, 6);
    EXPECT_EQ(a.m_senderAddress, "127.0.0.1");
    const CSysLogRecord& b = sink.results[1].m_sysLog;
    EXPECT_EQ(b.m_host, "127.0.0.1");
    EXPECT_EQ(b.m_message, "junk");
    EXPECT_EQ(b.m_tag, "");
}

TEST(SysLogSrv, StopsPromptlyAndTwice)
{
    CSyslogSink sink;
    auto server = StartServer(sink, SL_LISTEN_ALL);
    ASSERT_TRUE(WaitListening(sink, *server));
    const auto t0 = std::chrono::steady_clock::now();
    server->Stop();
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_LT(ms, 2000);
    EXPECT_FALSE(server->IsListening());
    EXPECT_EQ(server->GetUdpPort(), 0);
    server->Stop();
    // Stopped for good.
    EXPECT_THROW(server->Start(), CRTException);
    wxString error;
    EXPECT_FALSE(server->TakeSetupError(error));
}

TEST(SysLogSrv, StopBeforeStartAndDestroyWithoutStart)
{
    CSyslogSink sink;
    {
        CSysLogSrv never(&sink, 0, 0, SL_LISTEN_UDP, "127.0.0.1");
    }
    CSysLogSrv server(&sink, 0, 0, SL_LISTEN_UDP, "127.0.0.1");
    server.Stop();
    server.Stop();
    try
    {
        server.Start();
        FAIL() << "started after Stop";
    }
    catch (const CRTException& e)
    {
        EXPECT_EQ(e.GetReason(), RTE_SETUP);
    }
    EXPECT_FALSE(server.IsListening());
}

TEST(SysLogSrv, StartTwiceThrows)
{
    CSyslogSink sink;
    auto server = StartServer(sink);
    EXPECT_THROW(server->Start(), CRTException);
    ASSERT_TRUE(WaitListening(sink, *server));
}

// A port held by the test: the text names it, an event is posted, and the other
// listener still serves when there is one.
TEST(SysLogSrv, BusyPortIsReported)
{
    const int held = testutil::BindUdp();
    ASSERT_GE(held, 0);
    const int port = testutil::LocalPort(held);
    const struct
    {
        const char* name;
        int listeners;
        bool serves;
    } cases[] = {{"udp only", SL_LISTEN_UDP, false}, {"udp and rfc 3195", SL_LISTEN_ALL, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CSyslogSink sink;
        auto server = StartServer(sink, c.listeners, port);
        wxString error;
        ASSERT_TRUE(sink.WaitFor(*server, [&] { return sink.events > 0 && server->TakeSetupError(error); }));
        EXPECT_TRUE(error.Contains("cannot bind UDP port " + std::to_string(port))) << error;
        EXPECT_FALSE(server->TakeSetupError(error)); // handed out once
        EXPECT_EQ(server->GetUdpPort(), 0);
        if (c.serves)
        {
            EXPECT_TRUE(server->IsListening());
            EXPECT_NE(server->GetRfc3195Port(), 0);
        }
        server->Stop();
        EXPECT_FALSE(server->IsListening());
        EXPECT_TRUE(sink.results.empty());
    }
    close(held);
}

TEST(SysLogSrv, BadPortIsReported)
{
    CSyslogSink sink;
    auto server = StartServer(sink, SL_LISTEN_UDP, 70000);
    wxString error;
    ASSERT_TRUE(sink.WaitFor(*server, [&] { return server->TakeSetupError(error); }));
    EXPECT_TRUE(error.Contains("70000")) << error;
    server->Stop();
}
