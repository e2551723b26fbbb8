// The BEEP session on its own: a scripted peer's bytes in, the listener's bytes out.

#include "sysloglistener/beepsession.h"

#include "beeptestclient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace
{
using Client = CBeepTestClient;

struct CCollector
{
    std::vector<CSysLogMessage> messages;
    static void Add(void* self, const CSysLogMessage& m) { static_cast<CCollector*>(self)->messages.push_back(m); }
};

std::string Xml(const std::string& x) { return Client::XmlPayload(x); }

// A peer transcript: greeting, a RAW channel with two answers and a NUL, a COOKED
// channel with one entry, both channels closed, then the session.
std::string Transcript()
{
    std::string t;
    uint32_t s0 = 0;
    auto ch0 = [&](const std::string& type, uint32_t msgno, const std::string& payload) {
        t += Client::FrameText(type, 0, msgno, false, s0, payload);
        s0 += static_cast<uint32_t>(payload.size());
    };
    ch0("RPY", 0, Xml("<greeting />"));
    ch0("MSG", 1, Xml("<start number='1'><profile uri='" + std::string(Client::kRawUri) + "'/></start>"));
    const std::string a0 = "\r\n<13>Oct 11 22:14:15 gw app: one\r\n<14>Oct 11 22:14:16 gw app: two";
    const std::string a1 = "\r\n<15>Oct 11 22:14:17 gw app: three";
    t += Client::FrameText("ANS", 1, 0, true, 0, a0.substr(0, 20), 0);
    t += Client::FrameText("ANS", 1, 0, false, 20, a0.substr(20), 0);
    t += Client::FrameText("ANS", 1, 0, false, static_cast<uint32_t>(a0.size()), a1, 1);
    t += Client::FrameText("NUL", 1, 0, false, static_cast<uint32_t>(a0.size() + a1.size()), "");
    ch0("MSG", 2, Xml("<start number='3'><profile uri='" + std::string(Client::kCookedUri) + "'/></start>"));
    t += Client::FrameText("MSG", 3, 0, false, 0,
                           Xml("<entry facility='4' severity='2' hostname='gw' tag='su:'>denied</entry>"));
    ch0("MSG", 3, Xml("<close number='1' code='200'/>"));
    ch0("MSG", 4, Xml("<close number='3' code='200'/>"));
    ch0("MSG", 5, Xml("<close number='0' code='200'/>"));
    return t;
}

CSysLogMessage Sender()
{
    CSysLogMessage s;
    s.m_senderAddress = "127.0.0.9";
    s.m_senderPort = 4242;
    return s;
}
} // namespace

TEST(BeepSession, TranscriptInAnyChunkingGivesTheSameMessages)
{
    const std::string t = Transcript();
    for (size_t chunk : {size_t(1), size_t(2), size_t(7), size_t(64), t.size()})
    {
        CCollector got;
        CBeepSession s(true, true, 8192, Sender(), &CCollector::Add, &got);
        s.Begin();
        for (size_t i = 0; i < t.size(); i += chunk)
            ASSERT_TRUE(s.Feed(t.data() + i, std::min(chunk, t.size() - i))) << chunk << ": " << s.Error();
        EXPECT_TRUE(s.Finished());
        ASSERT_EQ(got.messages.size(), 4u) << chunk;
        EXPECT_EQ(got.messages[0].m_message, "one");
        EXPECT_EQ(got.messages[1].m_message, "two");
        EXPECT_EQ(got.messages[2].m_raw, "<15>Oct 11 22:14:17 gw app: three");
        EXPECT_EQ(got.messages[2].m_transport, SLT_3195_RAW);
        const CSysLogMessage& c = got.messages[3];
        EXPECT_EQ(c.m_transport, SLT_3195_COOKED);
        EXPECT_EQ(c.m_facility, 4);
        EXPECT_EQ(c.m_severity, 2);
        EXPECT_EQ(c.m_tag, "su");
        EXPECT_EQ(c.m_raw, "<34>gw su: denied");
        for (const CSysLogMessage& m : got.messages)
        {
            EXPECT_EQ(m.m_senderAddress, "127.0.0.9");
            EXPECT_EQ(m.m_senderPort, 4242);
        }
    }
}

// Random edits of a valid transcript: the session may give up, but never crashes,
// never delivers more entries than were sent and keeps its output bounded.
TEST(BeepSession, SurvivesMutatedTranscripts)
{
    const std::string base = Transcript();
    std::mt19937 rng(99);
    const char alphabet[] = " .*\r\n0123456789<>/'=MSGRPYANSNULENDSEQ\x00\xff";
    size_t survived = 0;
    for (int round = 0; round < 3000; ++round)
    {
        std::string t = base;
        const int edits = 1 + static_cast<int>(rng() % 4);
        for (int e = 0; e < edits; ++e)
        {
            const size_t pos = rng() % t.size();
            switch (rng() % 4)
            {
            case 0: t[pos] = alphabet[rng() % (sizeof alphabet - 1)]; break;
            case 1: t.insert(pos, 1, alphabet[rng() % (sizeof alphabet - 1)]); break;
            case 2: t.erase(pos, 1 + rng() % 8); break;
            default: t.insert(pos, t.substr(rng() % t.size(), rng() % 64)); break;
            }
        }
        CCollector got;
        CBeepSession s(true, true, 1024, Sender(), &CCollector::Add, &got);
        s.Begin();
        bool alive = true;
        for (size_t i = 0; i < t.size() && alive; i += 13)
            alive = s.Feed(t.data() + i, std::min<size_t>(13, t.size() - i));
        survived += alive;
        ASSERT_LE(s.OutputSize(), CBeepSession::kMaxOutput);
        // Each RAW entry ends at a line end or with its frame's trailer, each COOKED one is an element.
        size_t bound = static_cast<size_t>(std::count(t.begin(), t.end(), '\n'));
        for (size_t at = 0; (at = t.find("entry", at)) != std::string::npos; ++at)
            ++bound;
        ASSERT_LE(got.messages.size(), bound);
        for (const CSysLogMessage& m : got.messages)
        {
            ASSERT_LE(m.m_raw.size(), 1024u);
            ASSERT_LE(m.m_facility, 23);
            ASSERT_LE(m.m_severity, 7);
        }
    }
    EXPECT_GT(survived, 0u); // some edits are harmless (inside message text)
}

TEST(BeepSession, LongRawLinesAreCutAndFlagged)
{
    CCollector got;
    CBeepSession s(true, false, 480, Sender(), &CCollector::Add, &got);
    s.Begin();
    const std::string longLine = "<13>Oct 11 22:14:15 gw app: " + std::string(2000, 'x');
    const std::string payload = "\r\n" + longLine + "\r\n<13>Oct 11 22:14:15 gw app: short";
    std::string t = Client::FrameText("RPY", 0, 0, false, 0, Xml("<greeting/>"));
    const uint32_t s1 = static_cast<uint32_t>(Xml("<greeting/>").size());
    t += Client::FrameText("MSG", 0, 1, false, s1,
                           Xml("<start number='1'><profile uri='" + std::string(Client::kRawUri) + "'/></start>"));
    t += Client::FrameText("ANS", 1, 0, false, 0, payload, 0);
    ASSERT_TRUE(s.Feed(t.data(), t.size())) << s.Error();
    ASSERT_EQ(got.messages.size(), 2u);
    EXPECT_TRUE(got.messages[0].m_truncated);
    EXPECT_EQ(got.messages[0].m_raw, longLine.substr(0, 480));
    EXPECT_FALSE(got.messages[1].m_truncated);
    EXPECT_EQ(got.messages[1].m_message, "short");
    const std::string nul = Client::FrameText("NUL", 1, 0, false, static_cast<uint32_t>(payload.size()), "");
    ASSERT_TRUE(s.Feed(nul.data(), nul.size())) << s.Error();
    EXPECT_EQ(got.messages.size(), 2u);
}
