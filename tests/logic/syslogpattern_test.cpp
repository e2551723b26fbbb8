#include "logic/syslogpattern.h"

#include "core/textutils.h"

#include <gtest/gtest.h>

#include <string>

TEST(SyslogPattern, WildcardOrSubstring)
{
    const struct
    {
        const char* text;
        const char* pattern;
        bool match;
    } cases[] = {
        {"sshd[12]: auth failure for root", "*fail*", true},
        {"auth failure", "*fail*", true},
        {"auth success", "*fail*", false},
        {"kernel: eth0 link down", "kernel", true}, // contained; the whole-text test fails
        {"Kernel: eth0 link down", "kernel", false},  // case counts
        {"link up", "link?up", true},
        {"link  up", "link?up", false},
        {"abc", "a?c", true},
        {"abc", "???", true},
        {"ab", "???", false},
        {"table full, dropping packet", "table full, dropping packet", true},
        {"x table full, dropping packet y", "table full, dropping packet", true},
        {"abc", "*", true},
        {"", "*", true},
        {"", "?", false},
        {"abc", "a*b*c", true},
        {"axxbxxc", "a*b*c", true},
        {"axxbxx", "a*b*c", false},
        {"mississippi", "m*iss*ppi", true},
        {"mississippi", "m*iss*ppx", false},
        {"abc", "", false}, // an empty pattern never matches
        {"", "", false},
        {"a*b", "a\\*b", false}, // no escapes: "\" is a plain character
    };
    for (const auto& c : cases)
        EXPECT_EQ(SyslogPatternMatches(wxString::FromUTF8(c.text), wxString::FromUTF8(c.pattern)), c.match)
            << "'" << c.text << "' vs '" << c.pattern << "'";
}

// Many stars against a long text that almost matches: quadratic at worst, no recursion.
TEST(SyslogPattern, LongTextManyStars)
{
    const wxString text(std::string(20000, 'a'));
    wxString pattern;
    for (int i = 0; i < 200; ++i)
        pattern += "*a";
    EXPECT_TRUE(SyslogPatternMatches(text, pattern + "*"));
    EXPECT_FALSE(SyslogPatternMatches(text, pattern + "*b"));
    EXPECT_TRUE(SyslogPatternMatches(text + "b", pattern + "*b"));
}

TEST(SyslogPattern, EightBitCharacters)
{
    EXPECT_TRUE(SyslogPatternMatches(WidenBytes("caf\xE9 \xFF"), WidenBytes("*\xE9?\xFF")));
    EXPECT_FALSE(SyslogPatternMatches(WidenBytes("caf\xE9 \xFF"), WidenBytes("*\xE9?\xFE")));
}
