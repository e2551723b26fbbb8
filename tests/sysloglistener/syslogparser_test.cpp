/*
 * Table-driven and randomised checks of CSysLogParser::Parse, which splits one syslog text into
 * priority, time stamp, host, tag and message. Each entry of kCases pairs an input with the fields
 * expected from it; the Fields test runs once per entry, and the mutation test takes the same
 * texts as its seeds, so a new entry widens both. A separate loop covers the 192 legal priorities.
 * A text that fails as RFC 5424 is expected to fall back to RFC 3164 as long as its PRI is valid,
 * and only a bad PRI makes it unparsed.
 */
#include "sysloglistener/syslogparser.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace
{
// The input is a std::string because one case ends in a NUL byte, which a C string would lose. The
// expected fields are C strings and so cannot hold an embedded NUL.
struct CCase
{
    // Also becomes the test's name, with each character that is not a letter or digit turned into
    // '_'. Names must stay distinct after that, since GoogleTest wants unique parameter names.
    const char* name;
    std::string text;
    // Also settles the expected m_wellFormed, which is true for anything but SLF_UNPARSED.
    cSysLogFormat format;
    // PRI / 8, with the severity as PRI % 8: <34> gives 4 and 2. Without a valid PRI the expected
    // pair is 1 and 5, the same as for <13>.
    int facility;
    int severity;
    const char* host;
    // Keeps a process id in brackets. RFC 5424 sends the id as a field of its own, so "evntslog
    // 4541" is expected as "evntslog[4541]", while a nil "-" adds nothing.
    const char* tag;
    const char* message;
    // The characters as they stand in the input, not a converted time: "Jan  5" keeps both spaces
    // and "Jan 05" its zero.
    const char* timestamp;
};

// The UTF-8 byte order mark, expected to be stripped from the message. It has to be defined above
// kCases, which uses it while both are initialised at run time in order of definition.
const std::string kBom = "\xEF\xBB\xBF";

// Several entries mark a border. "gw just some words" has a host but no tag, whereas "bbtag:
// hello" has a tag but no host, because its first word ends in a colon. The colons inside
// "fe80::1" do not make it a tag. One value out of range, such as day 32, voids the time stamp,
// and the whole rest becomes the message.
const CCase kCases[] = {
    // RFC 3164 as written by util-linux logger, routers and the RFC's own example.
    {"rfc3164 example", "<34>Oct 11 22:14:15 mymachine su: 'su root' failed for lonvick on /dev/pts/8",
     SLF_RFC3164, 4, 2, "mymachine", "su", "'su root' failed for lonvick on /dev/pts/8", "Oct 11 22:14:15"},
    {"logger rfc3164", "<156>Dec 21 08:32:04 vm mytag: hello 3164", SLF_RFC3164, 19, 4, "vm", "mytag",
     "hello 3164", "Dec 21 08:32:04"},
    {"tag with pid", "<38>Jan  5 01:02:03 router dropbear[123]: Password auth succeeded for 'root'",
     SLF_RFC3164, 4, 6, "router", "dropbear[123]", "Password auth succeeded for 'root'", "Jan  5 01:02:03"},
    {"zero-padded day", "<13>Jan 05 01:02:03 h app: m", SLF_RFC3164, 1, 5, "h", "app", "m", "Jan 05 01:02:03"},
    {"colon inside message", "<13>Oct 11 22:14:15 h app: key: value", SLF_RFC3164, 1, 5, "h", "app",
     "key: value", "Oct 11 22:14:15"},
    {"no space after tag colon", "<6>Oct 11 22:14:15 gw kernel:[    1.5] eth0 up", SLF_RFC3164, 0, 6, "gw",
     "kernel", "[    1.5] eth0 up", "Oct 11 22:14:15"},
    {"host but no tag", "<13>Oct 11 22:14:15 gw just some words", SLF_RFC3164, 1, 5, "gw", "",
     "just some words", "Oct 11 22:14:15"},
    {"IPv6 host", "<13>Oct 11 22:14:15 fe80::1 sshd[5]: hi", SLF_RFC3164, 1, 5, "fe80::1", "sshd[5]", "hi",
     "Oct 11 22:14:15"},
    {"bracket tag without colon", "<13>Oct 11 22:14:15 gw sshd[5] hi", SLF_RFC3164, 1, 5, "gw", "sshd[5]",
     "hi", "Oct 11 22:14:15"},
    {"time stamp only", "<13>Oct 11 22:14:15", SLF_RFC3164, 1, 5, "", "", "", "Oct 11 22:14:15"},
    {"line end and NUL trimmed", std::string("<13>Oct 11 22:14:15 h t: m\r\n") + '\0', SLF_RFC3164, 1, 5, "h",
     "t", "m", "Oct 11 22:14:15"},
    {"rfc3339 time stamp", "<30>2024-05-01T10:00:00+02:00 gw dnsmasq[77]: query[A] x", SLF_RFC3164, 3, 6,
     "gw", "dnsmasq[77]", "query[A] x", "2024-05-01T10:00:00+02:00"},
    // busybox syslogd forwards without the host name: the tag is not the host.
    {"busybox", "<30>Dec 21 08:32:13 bbtag: hello busybox\n", SLF_RFC3164, 3, 6, "", "bbtag",
     "hello busybox", "Dec 21 08:32:13"},
    {"busybox pid tag", "<13>Dec 21 08:32:13 dropbear[12]: with pid tag\n", SLF_RFC3164, 1, 5, "",
     "dropbear[12]", "with pid tag", "Dec 21 08:32:13"},
    {"busybox tag with dots", "<13>Dec 21 08:32:13 udhcpc.eth0: lease", SLF_RFC3164, 1, 5, "", "udhcpc.eth0",
     "lease", "Dec 21 08:32:13"},
    // RFC 5424.
    {"logger rfc5424",
     "<155>1 2026-12-21T08:32:04.700532+00:00 vm mytag - - [timeQuality tzKnown=\"1\" isSynced=\"0\"] hello",
     SLF_RFC5424, 19, 3, "vm", "mytag", "hello", "2026-12-21T08:32:04.700532+00:00"},
    {"rfc5424 nil fields", "<13>1 - vm mytag - - - hello notq", SLF_RFC5424, 1, 5, "vm", "mytag",
     "hello notq", ""},
    {"rfc5424 example with BOM",
     "<165>1 2003-10-11T22:14:15.003Z mymachine.example.com evntslog 4541 ID47 [exampleSDID@32473 iut=\"3\" "
     "eventSource=\"Application\"][x@1 a=\"q\\\"]x\"] " +
         kBom + "An application event",
     SLF_RFC5424, 20, 5, "mymachine.example.com", "evntslog[4541]", "An application event",
     "2003-10-11T22:14:15.003Z"},
    {"rfc5424 without message", "<13>1 2003-10-11T22:14:15Z host app - - -", SLF_RFC5424, 1, 5, "host", "app",
     "", "2003-10-11T22:14:15Z"},
    {"rfc5424 nil host", "<13>1 2003-10-11T22:14:15Z - app - - - m", SLF_RFC5424, 1, 5, "", "app", "m",
     "2003-10-11T22:14:15Z"},
    // A PRI without time stamp and host (sysklogd and busybox syslogd of the 2.4 era):
    // the rest is the tag and the content.
    {"2.4 kernel", "<4>kernel: ip_conntrack: table full, dropping packet.", SLF_RFC3164, 0, 4, "", "kernel",
     "ip_conntrack: table full, dropping packet.", ""},
    {"no time stamp, pid tag", "<30>dhcpd[55]: DHCPACK on 192.168.1.20", SLF_RFC3164, 3, 6, "", "dhcpd[55]",
     "DHCPACK on 192.168.1.20", ""},
    {"no time stamp, no space after tag", "<6>kernel:[    1.5] eth0 up", SLF_RFC3164, 0, 6, "", "kernel",
     "[    1.5] eth0 up", ""},
    {"no time stamp, no tag", "<11>hello world", SLF_RFC3164, 1, 3, "", "", "hello world", ""},
    {"PRI only", "<0>", SLF_RFC3164, 0, 0, "", "", "", ""},
    {"bad month", "<13>Foo 11 22:14:15 h t: m", SLF_RFC3164, 1, 5, "", "", "Foo 11 22:14:15 h t: m", ""},
    {"day 32", "<13>Oct 32 22:14:15 h t: m", SLF_RFC3164, 1, 5, "", "", "Oct 32 22:14:15 h t: m", ""},
    {"hour 24", "<13>Oct 11 24:14:15 h t: m", SLF_RFC3164, 1, 5, "", "", "Oct 11 24:14:15 h t: m", ""},
    {"time stamp run on", "<13>Oct 11 22:14:15x h", SLF_RFC3164, 1, 5, "", "", "Oct 11 22:14:15x h", ""},
    {"version 1 but no header", "<13>1 notatimestamp host app", SLF_RFC3164, 1, 5, "", "",
     "1 notatimestamp host app", ""},
    {"rfc5424 broken structured data", "<13>1 2003-10-11T22:14:15Z h a - - [x y] m", SLF_RFC3164, 1, 5, "",
     "", "1 2003-10-11T22:14:15Z h a - - [x y] m", ""},
    // No valid PRI: defaults and the whole text as the message.
    {"no PRI", "plain text", SLF_UNPARSED, 1, 5, "", "", "plain text", ""},
    {"empty", "", SLF_UNPARSED, 1, 5, "", "", "", ""},
    {"PRI above 191", "<192>Oct 11 22:14:15 h t: m", SLF_UNPARSED, 1, 5, "", "", "<192>Oct 11 22:14:15 h t: m",
     ""},
    {"four-digit PRI", "<0013>Oct 11 22:14:15 h t: m", SLF_UNPARSED, 1, 5, "", "",
     "<0013>Oct 11 22:14:15 h t: m", ""},
    {"empty PRI", "<>x", SLF_UNPARSED, 1, 5, "", "", "<>x", ""},
    {"unclosed PRI", "<12", SLF_UNPARSED, 1, 5, "", "", "<12", ""},
    {"letters in PRI", "<1a>x", SLF_UNPARSED, 1, 5, "", "", "<1a>x", ""},
};

class SysLogParserCases : public testing::TestWithParam<CCase>
{
};
} // namespace

TEST_P(SysLogParserCases, Fields)
{
    const CCase& c = GetParam();
    CSysLogMessage m;
    // Old contents show that Parse overwrites or clears these fields even when the input has
    // nothing for them.
    m.m_host = m.m_tag = m.m_timestamp = "stale";
    CSysLogParser::Parse(c.text, m);
    EXPECT_EQ(m.m_format, c.format);
    EXPECT_EQ(m.m_wellFormed, c.format != SLF_UNPARSED);
    EXPECT_EQ(m.m_facility, c.facility);
    EXPECT_EQ(m.m_severity, c.severity);
    EXPECT_EQ(m.m_host, c.host);
    EXPECT_EQ(m.m_tag, c.tag);
    EXPECT_EQ(m.m_message, c.message);
    EXPECT_EQ(m.m_timestamp, c.timestamp);
}

INSTANTIATE_TEST_SUITE_P(Messages, SysLogParserCases, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<CCase>& i) {
                             // GoogleTest takes only letters, digits and underscores here, so "day
                             // 32" becomes "day_32". The cast to unsigned char is needed because
                             // isalnum is undefined for negative values.
                             std::string n;
                             for (const char* p = i.param.name; *p; ++p)
                                 n += isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return n;
                         });

// 0 to 191 is 24 facilities times 8 severities; the last one, 191, gives 23 and 7.
TEST(SysLogParser, EveryPriorityMapsToFacilityAndSeverity)
{
    for (int pri = 0; pri <= 191; ++pri)
    {
        CSysLogMessage m;
        CSysLogParser::Parse("<" + std::to_string(pri) + ">Oct 11 22:14:15 h t: m", m);
        ASSERT_EQ(m.m_facility, pri / 8);
        ASSERT_EQ(m.m_severity, pri % 8);
        ASSERT_TRUE(m.m_wellFormed);
    }
}

// Mutated real messages: the fields stay within their ranges and the parse is total.
TEST(SysLogParser, SurvivesMutatedInput)
{
    // The fixed seed makes a failure repeatable. Plain % is used on the generator's output because
    // the results of the standard distributions may differ between libraries.
    std::mt19937 rng(1234);
    // Mostly characters the two formats use as delimiters or digits, plus line ends, NUL and a
    // byte that is never valid UTF-8. With a NUL inside, the length has to come from sizeof, less
    // 1 for the terminator.
    const char alphabet[] = "<>:[] 0123456789-T.Z+\"\\\r\n\x00\xff";
    for (int round = 0; round < 20000; ++round)
    {
        std::string text = kCases[rng() % (sizeof kCases / sizeof kCases[0])].text;
        const int edits = 1 + static_cast<int>(rng() % 6);
        for (int e = 0; e < edits; ++e)
        {
            // May be one past the last character, so that an insertion can also append. Erasing
            // skips that position, and resizing to it changes nothing.
            const size_t pos = text.empty() ? 0 : rng() % (text.size() + 1);
            const char c = alphabet[rng() % (sizeof alphabet - 1)];
            switch (rng() % 3)
            {
            case 0: text.insert(text.begin() + static_cast<long>(pos), c); break;
            case 1: if (pos < text.size()) text.erase(pos, 1 + rng() % 4); break;
            default: text.resize(pos); break;
            }
        }
        CSysLogMessage m;
        CSysLogParser::Parse(text, m);
        ASSERT_GE(m.m_facility, 0);
        ASSERT_LE(m.m_facility, 23);
        ASSERT_GE(m.m_severity, 0);
        ASSERT_LE(m.m_severity, 7);
        // The message is a part of the input, so it can never be the longer of the two.
        ASSERT_LE(m.m_message.size(), text.size());
        ASSERT_EQ(m.m_wellFormed, m.m_format != SLF_UNPARSED);
    }
}
