// Real senders on loopback: util-linux logger in both its formats, and busybox syslogd
// forwarding what busybox logger writes to its socket.

#include "sysloglistener/syslogparser.h"

#include "listenerrunner.h"
#include "peers/busyboxsyslogd.h"
#include "peers/childprocess.h"
#include "peers/testutil.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace
{
struct CLoggerCase
{
    const char* name;
    std::vector<std::string> args; // before the message
    std::string text;
    cSysLogFormat format;
    int facility;
    int severity;
    std::string tag;   // with "[" the tag must start with it and end with "]"
    bool stamp;        // a time stamp is written
};
} // namespace

TEST(SysLogRealSenders, UtilLinuxLoggerBothFormats)
{
    const std::string logger = testutil::FindProgram({"/usr/bin/logger", "/bin/logger"});
    if (logger.empty())
        GTEST_SKIP() << "util-linux logger missing (package bsdutils)";
    CListenerRunner r;
    ASSERT_EQ(r.SetupResult(), SLR_OK);
    const std::vector<CLoggerCase> cases = {
        {"rfc3164", {"--rfc3164", "-t", "vtag", "-p", "local3.warning"}, "hello 3164", SLF_RFC3164, 19, 4,
         "vtag", true},
        {"rfc3164 pid", {"--rfc3164", "-i", "-t", "vtag", "-p", "daemon.info"}, "with pid", SLF_RFC3164, 3, 6,
         "vtag[", true},
        {"rfc5424", {"--rfc5424", "-t", "vtag", "-p", "auth.err"}, "hello 5424", SLF_RFC5424, 4, 3, "vtag", true},
        {"rfc5424 bare", {"--rfc5424=notq,notime", "-t", "vtag"}, "no time", SLF_RFC5424, 1, 5, "vtag", false},
        {"rfc5424 sd",
         {"--rfc5424", "--msgid", "ID47", "--sd-id", "zoo@123", "--sd-param", "tiger=\"hungry\"", "-i", "-t",
          "vtag", "-p", "mail.crit"},
         "with: structured data",
         SLF_RFC5424, 2, 2, "vtag[", true},
        {"default format", {"-t", "vtag", "-p", "local7.debug"}, "default", SLF_RFC5424, 23, 7, "vtag", true},
    };
    size_t n = 0;
    for (const CLoggerCase& c : cases)
    {
        std::vector<std::string> argv = {logger, "-n", "127.0.0.1", "-P", std::to_string(r.UdpPort()), "-d"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        argv.push_back(c.text);
        std::string out;
        ASSERT_EQ(CChildProcess::Run(argv, &out), 0) << c.name << ": " << out;
        ASSERT_TRUE(r.WaitFor(++n)) << c.name;
        const CSysLogMessage m = r.Messages().back();
        SCOPED_TRACE(std::string(c.name) + ": " + m.m_raw);
        EXPECT_EQ(m.m_senderAddress, "127.0.0.1");
        EXPECT_EQ(m.m_transport, SLT_UDP);
        EXPECT_TRUE(m.m_wellFormed);
        EXPECT_EQ(m.m_format, c.format);
        EXPECT_EQ(m.m_facility, c.facility);
        EXPECT_EQ(m.m_severity, c.severity);
        EXPECT_TRUE(testutil::IsThisHost(m.m_host)) << m.m_host;
        if (c.tag.back() == '[')
        {
            EXPECT_EQ(m.m_tag.rfind(c.tag, 0), 0u) << m.m_tag;
            EXPECT_EQ(m.m_tag.back(), ']');
        }
        else
            EXPECT_EQ(m.m_tag, c.tag);
        EXPECT_EQ(m.m_message, c.text);
        if (!c.stamp)
            EXPECT_EQ(m.m_timestamp, "");
        else if (c.format == SLF_RFC3164)
            EXPECT_TRUE(CSysLogParser::IsBsdTimestamp(m.m_timestamp)) << m.m_timestamp;
        else
            EXPECT_TRUE(CSysLogParser::IsRfc3339Timestamp(m.m_timestamp)) << m.m_timestamp;
    }
}

// busybox syslogd forwards without the host name.
TEST(SysLogRealSenders, BusyboxSyslogdForwardsBusyboxLogger)
{
    const std::string missing = CBusyboxSyslogd::Missing();
    if (!missing.empty())
        GTEST_SKIP() << missing;
    CListenerRunner r;
    ASSERT_EQ(r.SetupResult(), SLR_OK);
    CBusyboxSyslogd daemon;
    std::string error;
    ASSERT_TRUE(daemon.Start(r.UdpPort(),
                             {"-t bbtag -p daemon.info 'hello busybox'",
                              "-t 'dropbear[12]' -p authpriv.warning 'Password auth succeeded for root'",
                              "-p local7.err 'no tag: given'"},
                             &error))
        << error;
    const bool arrived = r.WaitFor(3, 8000);
    const std::string log = daemon.Stop();
    ASSERT_TRUE(arrived) << "got " << r.Count() << "; daemon log: " << log;

    const passwd* pw = getpwuid(geteuid());
    struct
    {
        std::string tag;
        int facility, severity;
        std::string message;
    } want[] = {
        {"bbtag", 3, 6, "hello busybox"},
        {"dropbear[12]", 10, 4, "Password auth succeeded for root"},
        {pw ? pw->pw_name : "", 23, 3, "no tag: given"},
    };
    const std::vector<CSysLogMessage> got = r.Messages();
    ASSERT_EQ(got.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        const CSysLogMessage& m = got[i];
        SCOPED_TRACE(m.m_raw);
        EXPECT_EQ(m.m_senderAddress, "127.0.0.1");
        EXPECT_TRUE(m.m_wellFormed);
        EXPECT_EQ(m.m_format, SLF_RFC3164);
        EXPECT_EQ(m.m_host, ""); // left out by busybox, not taken from the tag
        EXPECT_EQ(m.m_tag, want[i].tag);
        EXPECT_EQ(m.m_facility, want[i].facility);
        EXPECT_EQ(m.m_severity, want[i].severity);
        EXPECT_EQ(m.m_message, want[i].message);
        EXPECT_TRUE(CSysLogParser::IsBsdTimestamp(m.m_timestamp)) << m.m_timestamp;
    }
}
