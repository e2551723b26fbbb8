#include "core/textmask.h"
#include "core/textutils.h"

#include <gtest/gtest.h>

#include <string>

TEST(TextMask, Cases)
{
    const struct
    {
        const char* mask;
        const char* text;
        bool match;
    } cases[] = {
        {"192.168.1.*", "192.168.1.10", true}, {"192.168.1.*", "192.168.1.", true}, {"192.168.1.*", "192.168.10", false},
        {"*.10", "192.168.1.10", true},        {"*.10", "10", false},               {"a*b*c", "axxbxxc", true},
        {"a*b*c", "axxbxx", false},            {"a*b*c", "abc", true},              {"a*b*c", "acb", false},
        {"m*iss*ppi", "mississippi", true},    {"?", "", false},                    {"?", "x", true},
        {"", "", true},                        {"", "x", false},                    {"*", "", true},
        {"**", "abc", true},                   {"a?c", "abc", true},                {"a?c", "ac", false},
        {"*a?c*", "xxabcxx", true},            {"tcp", "tcp", true},                {"tcp", "TCP", false},
        {"ab*ab", "ab", false},                {"ab*ab", "abab", true},             {"*ab*ab*", "xabyab", true},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(CTextMask(c.mask).Matches(c.text), c.match) << c.mask << " " << c.text;
        EXPECT_EQ(WildcardMatches(c.text, c.mask), c.match) << c.mask << " " << c.text;
    }
    EXPECT_FALSE(CTextMask("tcp").HasWildcards());
    EXPECT_TRUE(CTextMask("t?p").HasWildcards());
    EXPECT_TRUE(CTextMask("t*").HasWildcards());
}

// Masks and texts over a small alphabet: the prepared mask answers as the plain test.
TEST(TextMask, AgreesWithTheWildcardTest)
{
    uint32_t x = 7;
    auto next = [&x] { return x = x * 1103515245u + 12345u, x >> 16; };
    const char maskChars[] = "ab*?";
    for (int i = 0; i < 20000; ++i)
    {
        std::string mask, text;
        for (unsigned n = next() % 7; n > 0; --n)
            mask += maskChars[next() % 4];
        for (unsigned n = next() % 9; n > 0; --n)
            text += "ab"[next() % 2];
        ASSERT_EQ(CTextMask(mask).Matches(text), WildcardMatches(text, mask)) << mask << " " << text;
    }
}
