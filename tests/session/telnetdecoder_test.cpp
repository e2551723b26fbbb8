#include "session/telnetdecoder.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
enum { SE = 240, NOP = 241, GA = 249, SB = 250, WILL = 251, WONT = 252, DO = 253, DONT = 254, IAC = 255 };

std::string B(std::initializer_list<int> bytes)
{
    std::string s;
    for (int b : bytes)
        s.push_back(static_cast<char>(b));
    return s;
}

struct Decoded
{
    std::string data, answers;
};

// Feeds the stream in blocks that end at the given offsets.
Decoded Feed(const std::string& stream, const std::vector<size_t>& cuts)
{
    CTelnetDecoder d;
    Decoded out;
    size_t from = 0;
    std::vector<size_t> ends = cuts;
    ends.push_back(stream.size());
    for (size_t end : ends)
    {
        std::string block = stream.substr(from, end - from);
        const size_t n = d.Decode(&block[0], block.size(), out.answers);
        EXPECT_LE(n, block.size());
        out.data.append(block, 0, n);
        from = end;
    }
    return out;
}

const struct Case
{
    const char* what;
    std::string stream, data, answers;
} kCases[] = {
    {"request after text", "ok" + B({IAC, DO, 1}) + "more> ", "okmore> ", B({IAC, WONT, 1})},
    {"two requests between lines", "ok\r\n" + B({IAC, WILL, 1, IAC, WILL, 3}) + "\r\nmore> ", "ok\r\n\r\nmore> ",
     B({IAC, DO, 1, IAC, DO, 3})},
    {"data byte 255", "a" + B({IAC, IAC}) + "b> ", "a\xff" "b> ", ""},
    {"subnegotiation", "x" + B({IAC, SB, 24, 1, IAC, SE}) + "y> ", "xy> ", ""},
    {"subnegotiation holding IAC IAC, then NOP and GA",
     "x" + B({IAC, SB, 24, 0, 'v', IAC, IAC, 't', IAC, SE}) + "y" + B({IAC, NOP}) + "z" + B({IAC, GA}) + "> ", "xyz> ", ""},
    {"subnegotiation that ends without SE", "x" + B({IAC, SB, 24, 1, IAC, DO, 31}) + "y> ", "xy> ", B({IAC, WONT, 31})},
    {"line end after the first negotiation", B({IAC, DO, 24}) + "\r\nLogin: ", "Login: ", B({IAC, WONT, 24})},
    {"the whole opening of a daemon",
     B({IAC, WILL, 1, IAC, WILL, 3, IAC, DO, 31, IAC, SB, 24, 1, IAC, SE, IAC, DONT, 5}) + "\r\nrouter login: ",
     "router login: ", B({IAC, DO, 1, IAC, DO, 3, IAC, WONT, 31})},
    {"a bare LF after the first negotiation", B({IAC, WILL, 3}) + "\nA> ", "A> ", B({IAC, DO, 3})},
    {"only one line end is dropped", B({IAC, DO, 24}) + "\r\n\r\nA> ", "\r\nA> ", B({IAC, WONT, 24})},
    {"CR NUL is data", std::string("a\r\0b> ", 6), std::string("a\r\0b> ", 6), ""},
    {"options 255 and the refusals get no answer", "q" + B({IAC, WILL, 255, IAC, DO, 255, IAC, WONT, 1, IAC, DONT, 3}) + "> ",
     "q> ", ""},
};
} // namespace

TEST(TelnetDecoder, CommandsAreTakenOutWhereverTheBlocksAreCut)
{
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.what);
        const Decoded whole = Feed(c.stream, {});
        EXPECT_EQ(whole.data, c.data);
        EXPECT_EQ(whole.answers, c.answers);
        for (size_t cut = 1; cut < c.stream.size(); ++cut)
        {
            const Decoded two = Feed(c.stream, {cut});
            EXPECT_EQ(two.data, c.data) << "cut at " << cut;
            EXPECT_EQ(two.answers, c.answers) << "cut at " << cut;
        }
        std::vector<size_t> bytewise;
        for (size_t at = 1; at < c.stream.size(); ++at)
            bytewise.push_back(at);
        const Decoded single = Feed(c.stream, bytewise);
        EXPECT_EQ(single.data, c.data);
        EXPECT_EQ(single.answers, c.answers);
    }
}

TEST(TelnetDecoder, RandomStreamsDecodeAlikeInAnyBlocks)
{
    // Text, commands and 255 data bytes mixed; one decode of the whole stream is the yardstick.
    std::mt19937 rng(5);
    const std::string pieces[] = {"abc", "\r\n", B({IAC, IAC}), B({IAC, DO, 24}), B({IAC, WILL, 1}),
                                  B({IAC, SB, 31, 0, 80, IAC, IAC, 0, 24, IAC, SE}), B({IAC, NOP}), "x> "};
    for (int round = 0; round < 200; ++round)
    {
        std::string stream;
        for (int i = 0; i < 12; ++i)
            stream += pieces[rng() % (sizeof pieces / sizeof pieces[0])];
        const Decoded whole = Feed(stream, {});
        std::vector<size_t> cuts;
        for (size_t at = 1 + rng() % 5; at < stream.size(); at += 1 + rng() % 5)
            cuts.push_back(at);
        const Decoded blocks = Feed(stream, cuts);
        ASSERT_EQ(blocks.data, whole.data) << "round " << round;
        ASSERT_EQ(blocks.answers, whole.answers) << "round " << round;
        EXPECT_EQ(whole.data.find(B({IAC, DO})), std::string::npos);
    }
}

TEST(TelnetDecoder, ACutCommandIsPendingUntilItsLastByte)
{
    CTelnetDecoder d;
    std::string answers;
    std::string block = "ok" + B({IAC, DO});
    EXPECT_EQ(d.Decode(&block[0], block.size(), answers), 2u);
    EXPECT_TRUE(d.InCommand());
    EXPECT_EQ(answers, "");
    block = B({1}) + "x";
    EXPECT_EQ(d.Decode(&block[0], block.size(), answers), 1u);
    EXPECT_EQ(block[0], 'x');
    EXPECT_FALSE(d.InCommand());
    EXPECT_EQ(answers, B({IAC, WONT, 1}));
}
