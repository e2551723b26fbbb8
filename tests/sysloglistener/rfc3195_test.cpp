// RFC 3195 through the listener's TCP port, driven by the test client.

#include "beeptestclient.h"
#include "listenerrunner.h"
#include "peers/testutil.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace
{
using Client = CBeepTestClient;

int LocalPort(int fd)
{
    sockaddr_in a{};
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    return ntohs(a.sin_port);
}

// Connected and greeted; the listener's greeting in *greeting.
::testing::AssertionResult Open(Client& c, int port, std::string* greeting = nullptr)
{
    if (!c.Connect(port))
        return ::testing::AssertionFailure() << "no connection";
    if (!c.Greet(greeting))
        return ::testing::AssertionFailure() << "no greeting: " << c.m_protocolErrors;
    return ::testing::AssertionSuccess();
}

std::string Line(int pri, const std::string& tag, const std::string& text)
{
    return "<" + std::to_string(pri) + ">Oct 11 22:14:15 gw " + tag + ": " + text;
}
} // namespace

TEST(Rfc3195, GreetingOffersRawAndCookedOnly)
{
    CListenerRunner r;
    ASSERT_EQ(r.SetupResult(), SLR_OK);
    Client c;
    std::string greeting;
    ASSERT_TRUE(Open(c, r.TcpPort(), &greeting));
    EXPECT_NE(greeting.find(std::string("<profile uri='") + Client::kRawUri + "'"), std::string::npos) << greeting;
    EXPECT_NE(greeting.find(std::string("<profile uri='") + Client::kCookedUri + "'"), std::string::npos);
    EXPECT_EQ(greeting.find("TLS"), std::string::npos);
    EXPECT_EQ(greeting.find("SASL"), std::string::npos);
    EXPECT_EQ(c.m_protocolErrors, "");

    // With RAW alone COOKED is neither offered nor started.
    CListenerRunner rawOnly({{SLOPT_LISTENERS, SL_LISTEN_3195_RAW}});
    ASSERT_EQ(rawOnly.SetupResult(), SLR_OK);
    EXPECT_EQ(rawOnly.UdpPort(), 0);
    Client d;
    ASSERT_TRUE(Open(d, rawOnly.TcpPort(), &greeting));
    EXPECT_EQ(greeting.find(Client::kCookedUri), std::string::npos);
    std::string reply;
    EXPECT_FALSE(d.StartChannel(1, Client::kCookedUri, &reply));
    EXPECT_NE(reply.find("code='550'"), std::string::npos) << reply;
    EXPECT_TRUE(d.StartChannel(1, Client::kRawUri));
}

TEST(Rfc3195, RawSessionDeliversEveryEntry)
{
    CListenerRunner r;
    ASSERT_EQ(r.SetupResult(), SLR_OK);
    Client c;
    ASSERT_TRUE(Open(c, r.TcpPort()));
    ASSERT_TRUE(c.StartChannel(1, Client::kRawUri));
    ASSERT_TRUE(c.StartChannel(3, Client::kRawUri)); // a second RAW channel in the same session
    ASSERT_TRUE(c.SendRaw(1, {Line(13, "app", "one") + "\r\n" + Line(14, "app", "two"),
                              "<29>Oct 11 22:14:17 dnsmasq[9]: no host here\r\n"}));
    ASSERT_TRUE(c.SendRaw(3, {"junk without header"}));
    ASSERT_TRUE(r.WaitFor(4));
    const std::vector<CSysLogMessage> got = r.Messages();
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].m_raw, Line(13, "app", "one"));
    EXPECT_EQ(got[1].m_message, "two");
    EXPECT_EQ(got[1].m_severity, 6);
    EXPECT_EQ(got[2].m_host, "");
    EXPECT_EQ(got[2].m_tag, "dnsmasq[9]");
    EXPECT_EQ(got[2].m_facility, 3);
    EXPECT_FALSE(got[3].m_wellFormed);
    EXPECT_EQ(got[3].m_message, "junk without header");
    for (const CSysLogMessage& m : got)
    {
        EXPECT_EQ(m.m_transport, SLT_3195_RAW);
        EXPECT_EQ(m.m_senderAddress, "127.0.0.1");
        EXPECT_EQ(m.m_senderPort, LocalPort(c.Fd()));
    }
    EXPECT_TRUE(c.CloseChannel(1));
    EXPECT_TRUE(c.CloseChannel(3));
    EXPECT_TRUE(c.CloseChannel(0));
    EXPECT_TRUE(c.PeerCloses(2000));
    EXPECT_EQ(c.m_protocolErrors, "");
}

TEST(Rfc3195, CookedSessionDeliversEntries)
{
    CListenerRunner r;
    ASSERT_EQ(r.SetupResult(), SLR_OK);
    Client c;
    ASSERT_TRUE(Open(c, r.TcpPort()));
    ASSERT_TRUE(c.StartChannel(1, Client::kCookedUri));
    std::string reply;
    EXPECT_TRUE(c.SendCooked(1, "<iam fqdn='gw.example.net' ip='192.0.2.1' type='device' />"));
    EXPECT_TRUE(c.SendCooked(1,
                             "<entry facility='4' severity='2' timestamp='Oct 27 13:24:12' hostname='gw' "
                             "deviceFQDN='gw.example.net' deviceIP='192.0.2.1' tag='su'>\r\n"
                             "  'su root' failed &amp; &lt;logged&gt;\r\n</entry>",
                             &reply))
        << reply;
    EXPECT_TRUE(c.SendCooked(1, "<entry deviceFQDN='other.example.net'>bare entry</entry>"));
    EXPECT_TRUE(c.SendCooked(1, "<entry facility='x' severity='9'>odd numbers</entry>"));
    EXPECT_TRUE(c.SendCooked(1, "<entry tag='a'>one</entry><entry tag='b'>two</entry>"));
    // Content errors are answered with ERR; the channel goes on.
    EXPECT_FALSE(c.SendCooked(1, "<entry>unclosed", &reply));
    EXPECT_EQ(reply.rfind("ERR <error code='500'>", 0), 0u) << reply;
    EXPECT_FALSE(c.SendCooked(1, "<unknown/>", &reply));
    EXPECT_EQ(reply.rfind("ERR <error code='500'>", 0), 0u) << reply;
    EXPECT_TRUE(c.SendCooked(1, "<entry>last</entry>"));
    ASSERT_TRUE(r.WaitFor(6));
    const std::vector<CSysLogMessage> got = r.Messages();
    ASSERT_EQ(got.size(), 6u);
    const CSysLogMessage& e = got[0];
    EXPECT_EQ(e.m_transport, SLT_3195_COOKED);
    EXPECT_EQ(e.m_format, SLF_COOKED);
    EXPECT_TRUE(e.m_wellFormed);
    EXPECT_EQ(e.m_facility, 4);
    EXPECT_EQ(e.m_severity, 2);
    EXPECT_EQ(e.m_timestamp, "Oct 27 13:24:12");
    EXPECT_EQ(e.m_host, "gw");
    EXPECT_EQ(e.m_tag, "su");
    EXPECT_EQ(e.m_message, "'su root' failed & <logged>");
    EXPECT_EQ(e.m_raw, "<34>Oct 27 13:24:12 gw su: 'su root' failed & <logged>");
    EXPECT_EQ(e.m_senderAddress, "127.0.0.1");
    EXPECT_EQ(got[1].m_host, "other.example.net");
    EXPECT_EQ(got[1].m_facility, 1);
    EXPECT_EQ(got[1].m_severity, 5);
    EXPECT_EQ(got[1].m_raw, "<13>other.example.net bare entry");
    EXPECT_FALSE(got[2].m_wellFormed);
    EXPECT_EQ(got[2].m_facility, 1);
    EXPECT_EQ(got[2].m_severity, 5);
    EXPECT_EQ(got[3].m_tag, "a");
    EXPECT_EQ(got[4].m_tag, "b");
    EXPECT_EQ(got[5].m_message, "last");
    EXPECT_EQ(c.m_protocolErrors, "");
}

// Entries beyond every window: the listener must open its window with SEQ for the
// RAW sender and keep within this client's window with its COOKED replies.
TEST(Rfc3195, BulkTransfersRespectTheWindows)
{
    CListenerRunner r;
    ASSERT_EQ(r.SetupResult(), SLR_OK);
    Client raw;
    ASSERT_TRUE(Open(raw, r.TcpPort()));
    ASSERT_TRUE(raw.StartChannel(1, Client::kRawUri));
    std::vector<std::string> batches;
    const int perBatch = 60;
    const int rawCount = 3000;
    for (int b = 0; b < rawCount / perBatch; ++b)
    {
        std::string batch;
        for (int i = 0; i < perBatch; ++i)
            batch += (i ? "\r\n" : "") + Line(13, "bulk", "entry " + std::to_string(b * perBatch + i) +
                                                              std::string(60, '.'));
        batches.push_back(batch);
    }
    ASSERT_TRUE(raw.SendRaw(1, batches, 3000)) << raw.m_protocolErrors;

    Client cooked;
    ASSERT_TRUE(Open(cooked, r.TcpPort()));
    ASSERT_TRUE(cooked.StartChannel(1, Client::kCookedUri));
    const int cookedCount = 300;
    for (int i = 0; i < cookedCount; ++i)
        ASSERT_TRUE(cooked.SendCooked(1, "<entry tag='c'>" + std::to_string(i) + "</entry>")) << i;

    ASSERT_TRUE(r.WaitFor(rawCount + cookedCount, 10000)) << r.Count();
    int nextRaw = 0, nextCooked = 0;
    for (const CSysLogMessage& m : r.Messages())
    {
        if (m.m_transport == SLT_3195_RAW)
            ASSERT_EQ(m.m_message, "entry " + std::to_string(nextRaw++) + std::string(60, '.'));
        else
            ASSERT_EQ(m.m_message, std::to_string(nextCooked++));
    }
    EXPECT_EQ(nextRaw, rawCount);
    EXPECT_EQ(nextCooked, cookedCount);
    EXPECT_EQ(raw.m_protocolErrors, "");
    EXPECT_EQ(cooked.m_protocolErrors, "");
}

TEST(Rfc3195, MessagesSplitIntoTinyFramesAreJoined)
{
    CListenerRunner r;
    ASSERT_EQ(r.SetupResult(), SLR_OK);
    Client c;
    ASSERT_TRUE(Open(c, r.TcpPort()));
    ASSERT_TRUE(c.StartChannel(1, Client::kRawUri));
    ASSERT_TRUE(c.SendRaw(1, {Line(13, "a", "split") + "\r\n" + Line(13, "a", "again")}, 3));
    ASSERT_TRUE(c.StartChannel(3, Client::kCookedUri));
    const uint32_t msgno = c.NextMsgno(3);
    ASSERT_TRUE(c.SendMessage("MSG", 3, msgno, Client::XmlPayload("<entry tag='t'>in pieces</entry>"), 0, 5));
    Client::Frame reply;
    ASSERT_TRUE(c.ReadMessage(reply, 2000));
    EXPECT_EQ(reply.type, "RPY");
    ASSERT_TRUE(r.WaitFor(3));
    const std::vector<CSysLogMessage> got = r.Messages();
    EXPECT_EQ(got[0].m_message, "split");
    EXPECT_EQ(got[1].m_message, "again");
    EXPECT_EQ(got[2].m_message, "in pieces");
    EXPECT_EQ(c.m_protocolErrors, "");
}

TEST(Rfc3195, SeveralSessionsAtOnce)
{
    CListenerRunner r;
    ASSERT_EQ(r.SetupResult(), SLR_OK);
    const int sessions = 6;
    const int entries = 100;
    std::vector<std::string> failures(sessions);
    std::vector<int> ports(sessions);
    std::vector<std::thread> threads;
    std::atomic<int> open{0};
    for (int s = 0; s < sessions; ++s)
        threads.emplace_back([&, s] {
            Client c;
            if (!Open(c, r.TcpPort()))
            {
                failures[s] = "open";
                return;
            }
            ports[s] = LocalPort(c.Fd());
            // All sessions are open before any sends.
            ++open;
            const long long end = testutil::NowMs() + 3000;
            while (open < sessions && testutil::NowMs() < end)
                testutil::SleepMs(1);
            const bool raw = s % 2 == 0;
            if (!c.StartChannel(1, raw ? Client::kRawUri : Client::kCookedUri))
            {
                failures[s] = "start";
                return;
            }
            const std::string tag = "s" + std::to_string(s);
            if (raw)
            {
                std::vector<std::string> batches;
                for (int i = 0; i < entries; i += 10)
                {
                    std::string b;
                    for (int k = i; k < i + 10; ++k)
                        b += (k > i ? "\r\n" : "") + Line(13, tag, std::to_string(k));
                    batches.push_back(b);
                }
                if (!c.SendRaw(1, batches, 200))
                    failures[s] = "raw";
            }
            else
                for (int i = 0; i < entries && failures[s].empty(); ++i)
                    if (!c.SendCooked(1, "<entry tag='" + tag + "'>" + std::to_string(i) + "</entry>"))
                        failures[s] = "cooked";
            if (failures[s].empty() && (!c.CloseChannel(1) || !c.CloseChannel(0)))
                failures[s] = "close";
            failures[s] += c.m_protocolErrors;
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(open, sessions);
    for (int s = 0; s < sessions; ++s)
        EXPECT_EQ(failures[s], "") << "session " << s;
    ASSERT_TRUE(r.WaitFor(sessions * entries));
    std::map<std::string, int> next;
    for (const CSysLogMessage& m : r.Messages())
    {
        const int s = std::stoi(m.m_tag.substr(1));
        EXPECT_EQ(m.m_senderPort, ports[s]);
        ASSERT_EQ(m.m_message, std::to_string(next[m.m_tag]++)) << m.m_tag;
    }
    EXPECT_EQ(next.size(), static_cast<size_t>(sessions));
}

// Requests on channel 0 that are refused with an error; the session goes on.
TEST(Rfc3195, ChannelRequestsRefusedWithErrors)
{
    CListenerRunner r;
    ASSERT_EQ(r.SetupResult(), SLR_OK);
    Client c;
    ASSERT_TRUE(Open(c, r.TcpPort()));
    const std::string raw = std::string("<profile uri='") + Client::kRawUri + "'/>";
    struct
    {
        std::string xml;
        std::string code;
    } cases[] = {
        {"<start number='2'>" + raw + "</start>", "501"},     // listener's (even) number
        {"<start number='0'>" + raw + "</start>", "501"},
        {"<start number='x'>" + raw + "</start>", "501"},
        {"<start>" + raw + "</start>", "501"},
        {"<start number='1'><profile uri='http://iana.org/beep/TLS'/></start>", "550"},
        {"<start number='1'><profile uri='http://iana.org/beep/SASL/OTP'/></start>", "550"},
        {"<start number='1'></start>", "550"},
        {"<close number='7' code='200'/>", "550"},
        {"<close code='200'/>", "501"},
        {"<bogus/>", "500"},
        {"<start number='1'", "500"},
        {"<a/><b/>", "500"},
        {"", "500"},
    };
    for (const auto& k : cases)
    {
        Client::Frame reply;
        ASSERT_TRUE(c.Request(0, k.xml, reply, 2000)) << k.xml;
        EXPECT_EQ(reply.type, "ERR") << k.xml;
        EXPECT_NE(Client::Content(reply.payload).find("<error code='" + k.code + "'"), std::string::npos)
            << k.xml << " -> " << reply.payload;
    }
    ASSERT_TRUE(c.StartChannel(1, Client::kRawUri));
    std::string reply;
    EXPECT_FALSE(c.StartChannel(1, Client::kCookedUri, &reply)); // in use
    EXPECT_NE(reply.find("code='550'"), std::string::npos);
    EXPECT_TRUE(c.CloseChannel(1));
    EXPECT_EQ(c.m_protocolErrors, "");
}

// Each malformed input closes its own session at once; a session opened before
// them keeps working, and new sessions are served.
TEST(Rfc3195, MalformedFramesCloseOnlyTheirSession)
{
    CListenerRunner r;
    ASSERT_EQ(r.SetupResult(), SLR_OK);
    Client healthy;
    ASSERT_TRUE(Open(healthy, r.TcpPort()));
    ASSERT_TRUE(healthy.StartChannel(1, Client::kRawUri));

    const std::string start = Client::XmlPayload("<start number='1'><profile uri='" + std::string(Client::kRawUri) +
                                                 "'/></start>");
    enum { NONE, GREET, RAW };
    struct
    {
        const char* name;
        int setup;
        std::function<void(Client&)> send;
    } cases[] = {
        {"garbage line", GREET, [](Client& c) { c.SendBytes("HELLO\r\n"); }},
        {"binary junk", GREET, [](Client& c) { c.SendBytes(std::string("\0\xff\x01\r\n\r\n", 7)); }},
        {"bare LF", GREET, [](Client& c) { c.SendBytes("MSG 0 1 . " + std::to_string(c.SendSeq(0)) + " 5\n"); }},
        {"header too long", GREET, [](Client& c) { c.SendBytes(std::string(300, 'A')); }},
        {"unknown type", GREET, [](Client& c) { c.SendBytes("FOO 0 1 . 0 0\r\nEND\r\n"); }},
        {"field missing", GREET, [](Client& c) { c.SendBytes("MSG 0 1 . " + std::to_string(c.SendSeq(0)) + "\r\n"); }},
        {"double space", GREET, [](Client& c) { c.SendBytes("MSG 0  1 . " + std::to_string(c.SendSeq(0)) + " 0\r\n"); }},
        {"size over 31 bits", GREET,
         [](Client& c) { c.SendBytes("MSG 0 1 . " + std::to_string(c.SendSeq(0)) + " 2147483648\r\n"); }},
        {"size beyond window", GREET,
         [](Client& c) { c.SendBytes("MSG 0 1 . " + std::to_string(c.SendSeq(0)) + " 2147483647\r\n"); }},
        {"wrong seqno", GREET,
         [&](Client& c) { c.SendBytes(Client::FrameText("MSG", 0, 1, false, c.SendSeq(0) + 7, start)); }},
        {"bad trailer", GREET,
         [&](Client& c) {
             std::string f = Client::FrameText("MSG", 0, 1, false, c.SendSeq(0), start);
             f.replace(f.size() - 5, 3, "XYZ");
             c.SendBytes(f);
         }},
        {"channel not open", GREET, [&](Client& c) { c.SendBytes(Client::FrameText("MSG", 5, 0, false, 0, start)); }},
        {"reply to nothing", GREET,
         [&](Client& c) { c.SendBytes(Client::FrameText("RPY", 0, 9, false, c.SendSeq(0), start)); }},
        {"ANS on channel 0", GREET,
         [](Client& c) { c.SendBytes(Client::FrameText("ANS", 0, 0, false, c.SendSeq(0), "x", 0)); }},
        {"interleaved messages", GREET,
         [](Client& c) {
             const uint32_t s = c.SendSeq(0);
             c.SendBytes(Client::FrameText("MSG", 0, 1, true, s, "abc") + Client::FrameText("MSG", 0, 2, false, s + 3, "d"));
         }},
        {"message before greeting", NONE, [&](Client& c) { c.SendBytes(Client::FrameText("MSG", 0, 1, false, 0, start)); }},
        {"not a greeting", NONE,
         [](Client& c) { c.SendBytes(Client::FrameText("RPY", 0, 0, false, 0, Client::XmlPayload("<hello/>"))); }},
        {"session refused", NONE,
         [](Client& c) {
             c.SendBytes(Client::FrameText("ERR", 0, 0, false, 0, Client::XmlPayload("<error code='421'>no</error>")));
         }},
        {"bad SEQ", GREET, [](Client& c) { c.SendBytes("SEQ 0 x 1\r\n"); }},
        {"SEQ for unsent data", GREET, [](Client& c) { c.SendBytes("SEQ 0 999999 4096\r\n"); }},
        {"NUL with payload", RAW, [](Client& c) { c.SendBytes(Client::FrameText("NUL", 1, 0, false, 0, "x")); }},
        {"NUL continued", RAW, [](Client& c) { c.SendBytes(Client::FrameText("NUL", 1, 0, true, 0, "")); }},
        {"ANS after NUL", RAW,
         [](Client& c) {
             c.SendBytes(Client::FrameText("NUL", 1, 0, false, 0, "") + Client::FrameText("ANS", 1, 0, false, 0, "\r\nx", 0));
         }},
        {"ANS to another msgno", RAW, [](Client& c) { c.SendBytes(Client::FrameText("ANS", 1, 4, false, 0, "\r\nx", 0)); }},
        {"MIME headers never end", RAW,
         [](Client& c) {
             c.SendMessage("ANS", 1, 0, "X-Filler: " + std::string(2000, 'f') + "\r\n", 0);
         }},
        {"too many answers", RAW,
         [](Client& c) {
             std::string f;
             uint32_t s = 0;
             for (uint32_t a = 0; a < 10; ++a, s += 3)
                 f += Client::FrameText("ANS", 1, 0, true, s, "\r\nx", a);
             c.SendBytes(f);
         }},
        {"message too long", GREET,
         [](Client& c) { c.SendMessage("MSG", 0, 1, Client::XmlPayload(std::string(70000, 'z')), 0, 4096, 2000); }},
    };
    for (const auto& k : cases)
    {
        Client c;
        ASSERT_TRUE(c.Connect(r.TcpPort())) << k.name;
        if (k.setup != NONE)
        {
            ASSERT_TRUE(c.Greet()) << k.name;
        }
        uint32_t msgno = 0;
        if (k.setup == RAW)
        {
            ASSERT_TRUE(c.StartChannel(1, Client::kRawUri) && c.WaitRawMsg(1, msgno)) << k.name;
        }
        k.send(c);
        EXPECT_TRUE(c.PeerCloses(2000)) << k.name;
    }
    ASSERT_TRUE(healthy.SendRaw(1, {Line(13, "ok", "still served")}));
    ASSERT_TRUE(r.WaitFor(1));
    EXPECT_EQ(r.Messages().back().m_message, "still served");
    Client fresh;
    ASSERT_TRUE(Open(fresh, r.TcpPort()));
    EXPECT_TRUE(fresh.StartChannel(1, Client::kCookedUri));
    EXPECT_TRUE(fresh.SendCooked(1, "<entry>fresh</entry>"));
    r.Stop();
    EXPECT_EQ(r.Listener().SessionsAborted(), sizeof cases / sizeof cases[0]);
}

TEST(Rfc3195, UnfinishedFramesAndIdleSessionsAreClosed)
{
    CListenerRunner r({{SLOPT_FRAME_TIMEOUT_MS, 300}, {SLOPT_IDLE_TIMEOUT_MS, 600}});
    ASSERT_EQ(r.SetupResult(), SLR_OK);
    struct
    {
        const char* name;
        std::function<void(Client&)> send;
        int lo, hi; // close expected within [lo, hi] ms after sending
    } cases[] = {
        {"frame stalls", [](Client& c) { c.SendBytes("MSG 0 1 . " + std::to_string(c.SendSeq(0)) + " 1000\r\n0123456789"); }, 250, 1500},
        {"header stalls", [](Client& c) { c.SendBytes("MSG 0 1"); }, 250, 1500},
        {"idle after greeting", [](Client&) {}, 550, 2000},
    };
    for (const auto& k : cases)
    {
        Client c;
        ASSERT_TRUE(Open(c, r.TcpPort())) << k.name;
        const long long t0 = testutil::NowMs();
        k.send(c);
        ASSERT_TRUE(c.PeerCloses(3000)) << k.name;
        const long long took = testutil::NowMs() - t0;
        EXPECT_GE(took, k.lo) << k.name;
        EXPECT_LE(took, k.hi) << k.name;
    }

    // A frame trickling in a byte at a time is still given up at the frame limit.
    Client slow;
    ASSERT_TRUE(Open(slow, r.TcpPort()));
    const std::string frame = Client::FrameText("MSG", 0, 1, false, slow.SendSeq(0), std::string(200, 'x'));
    const long long t0 = testutil::NowMs();
    bool closed = false;
    for (size_t i = 0; i < frame.size() && !closed; ++i)
    {
        slow.SendBytes(frame.substr(i, 1));
        closed = slow.PeerCloses(50);
    }
    EXPECT_TRUE(closed);
    EXPECT_LE(testutil::NowMs() - t0, 1500);
}

// A peer gone in the middle of a frame: the lines it finished were delivered, the
// listener serves the next session.
TEST(Rfc3195, DisconnectMidFrame)
{
    CListenerRunner r;
    ASSERT_EQ(r.SetupResult(), SLR_OK);
    {
        Client c;
        ASSERT_TRUE(Open(c, r.TcpPort()));
        ASSERT_TRUE(c.StartChannel(1, Client::kRawUri));
        uint32_t msgno = 0;
        ASSERT_TRUE(c.WaitRawMsg(1, msgno));
        const std::string payload = "\r\n" + Line(13, "a", "complete") + "\r\n" + Line(13, "a", "cut off");
        const std::string frame = Client::FrameText("ANS", 1, msgno, false, 0, payload, 0);
        c.SendBytes(frame.substr(0, frame.size() - 12));
        ASSERT_TRUE(r.WaitFor(1));
    }
    Client next;
    ASSERT_TRUE(Open(next, r.TcpPort()));
    ASSERT_TRUE(next.StartChannel(1, Client::kRawUri));
    ASSERT_TRUE(next.SendRaw(1, {Line(13, "b", "after")}));
    ASSERT_TRUE(r.WaitFor(2));
    const std::vector<CSysLogMessage> got = r.Messages();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].m_message, "complete");
    EXPECT_EQ(got[1].m_message, "after");
}

TEST(Rfc3195, SessionsBeyondTheLimitAreRefused)
{
    CListenerRunner r({{SLOPT_MAX_SESSIONS, 2}});
    ASSERT_EQ(r.SetupResult(), SLR_OK);
    Client a, b;
    ASSERT_TRUE(Open(a, r.TcpPort()));
    ASSERT_TRUE(Open(b, r.TcpPort()));
    Client c;
    ASSERT_TRUE(c.Connect(r.TcpPort()));
    EXPECT_TRUE(c.PeerCloses(2000));
    ASSERT_TRUE(a.CloseChannel(0));
    ASSERT_TRUE(a.PeerCloses(2000));
    Client d;
    EXPECT_TRUE(Open(d, r.TcpPort()));
    EXPECT_TRUE(b.StartChannel(1, Client::kCookedUri));
    r.Stop();
    EXPECT_EQ(r.Listener().SessionsRefused(), 1u);
    EXPECT_EQ(r.Listener().SessionsAccepted(), 3u);
}
