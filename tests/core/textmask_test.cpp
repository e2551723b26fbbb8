#include "core/textmask.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// The plain recursive reading of a mask, to check the prepared one against.
bool Reference(const char* mask, const char* text)
{
    if (*mask == '\0')
        return *text == '\0';
    if (*mask == '*')
        return Reference(mask + 1, text) || (*text != '\0' && Reference(mask, text + 1));
    return *text != '\0' && (*mask == '?' || *mask == *text) && Reference(mask + 1, text + 1);
}
} // namespace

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
        EXPECT_EQ(Reference(c.mask, c.text), c.match) << c.mask << " " << c.text;
    }
    EXPECT_FALSE(CTextMask("tcp").HasWildcards());
    EXPECT_TRUE(CTextMask("t?p").HasWildcards());
    EXPECT_TRUE(CTextMask("t*").HasWildcards());
    // characters beyond 8 bits are characters like any other
    const wxString ru = wxString::FromUTF8("\xD0\xA4\xD0\xB8\xD0\xBB\xD1\x8C\xD1\x82\xD1\x80");
    EXPECT_TRUE(CTextMask(ru.Left(1) + "?*" + ru.Right(1)).Matches(ru));
    EXPECT_FALSE(CTextMask(ru.Left(1) + "?").Matches(ru));
}

// Masks and texts over a small alphabet: the prepared mask answers as the plain reading.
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
        ASSERT_EQ(CTextMask(mask).Matches(text), Reference(mask.c_str(), text.c_str())) << mask << " " << text;
    }
}
