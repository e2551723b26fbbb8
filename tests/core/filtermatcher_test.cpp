#include "core/filtermatcher.h"
#include "core/filterrulematcher.h"

#include <gtest/gtest.h>

#include <wx/log.h>

#include <memory>
#include <string>

namespace
{
enum
{
    ANY = CFilterRule::RULE_ANY,
    GT = CFilterRule::RULE_GREATER,
    GE = CFilterRule::RULE_GREATER_EQUAL,
    EQ = CFilterRule::RULE_EQUAL,
    NE = CFilterRule::RULE_NOT_EQUAL,
    LT = CFilterRule::RULE_LESS,
    LE = CFilterRule::RULE_LESS_EQUAL,
    RE = CFilterRule::RULE_REGEXP
};

// Counts what reaches the log.
class CCountingLog : public wxLog
{
public:
    int m_count = 0;

protected:
    void DoLogRecord(wxLogLevel, const wxString&, const wxLogRecordInfo&) override { ++m_count; }
};
} // namespace

TEST(FilterRuleMatcher, RulesOnCells)
{
    const struct
    {
        int code;
        const char* value;
        const char* cell;
        bool passes;
    } cases[] = {
        // comparisons are by character code, never numeric, over the characters both
        // texts have (a text and its prefix are equal)
        {GT, "100", "9", true},
        {GT, "100", "1000", false},
        {GT, "100", "100", false},
        {GT, "100", "101", true},
        {GT, "100", "20", true},
        {GE, "100", "100", true},
        {GE, "100", "1000", true},
        {GE, "100", "099", false},
        {LT, "100", "1000", false},
        {LT, "100", "10", false},
        {LT, "100", "099", true},
        {LE, "100", "100", true},
        {LE, "100", "10", true},
        {LE, "100", "2", false},
        {GT, "", "a", false},
        {LT, "b", "B", true}, // upper case codes are below lower case ones
        // "=": the same text or a wildcard mask over the whole cell; "<>" the opposite
        {EQ, "10.0.0.*", "10.0.0.7", true},
        {NE, "10.0.0.*", "10.0.0.7", false},
        {EQ, "10.0.0.*", "10.0.1.7", false},
        {NE, "10.0.0.*", "10.0.1.7", true},
        {EQ, "10.0.0.*", "110.0.0.7", false},
        {EQ, "tcp", "tcp", true},
        {EQ, "tcp", "TCP", false},
        {EQ, "tcp", "tcp ", false},
        {EQ, "tcp", "tc", false},
        {EQ, "t?p", "tcp", true},
        {EQ, "t?p", "tp", false},
        {EQ, "*", "", true},
        {EQ, "", "", true},
        {EQ, "", "x", false},
        {NE, "", "x", true},
        // extended regular expressions, found anywhere in the cell, case-sensitive
        {RE, "^192\\.168\\.", "192.168.1.1", true},
        {RE, "^192\\.168\\.", "10.192.168.1", false},
        {RE, "168", "10.192.168.1", true},
        {RE, "abc", "xABCx", false},
        {RE, "^(10\\.0\\.0\\.2|192\\.168\\.1\\.5)$", "192.168.1.5", true},
        {RE, "^(10\\.0\\.0\\.2|192\\.168\\.1\\.5)$", "192.168.1.50", false},
        {RE, "(a|b)+c{2}", "xxabacc", true},
        // a rule that does not compile passes nothing
        {RE, "(", "(", false},
        {RE, "a[", "a[", false},
        // "Any" and unknown codes pass every cell
        {ANY, "x", "y", true},
        {8, "x", "y", true},
        {-1, "x", "y", true},
        {99, "", "", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CFilterRuleMatcher(CFilterRule(0, c.code, c.value)).Passes(c.cell), c.passes)
            << "code " << c.code << " value " << c.value << " cell " << c.cell;
}

TEST(FilterRuleMatcher, TextsBeyondAscii)
{
    const wxString ru = wxString::FromUTF8("\xD0\xA4\xD0\xB8\xD0\xBB\xD1\x8C\xD1\x82\xD1\x80"); // Фильтр
    EXPECT_TRUE(CFilterRuleMatcher(CFilterRule(0, EQ, ru.Left(2) + "*")).Passes(ru));
    EXPECT_TRUE(CFilterRuleMatcher(CFilterRule(0, GT, "z")).Passes(ru));
    EXPECT_TRUE(CFilterRuleMatcher(CFilterRule(0, RE, ru.Mid(2, 2))).Passes(ru));
}

TEST(FilterRuleMatcher, BadExpressionIsQuietForEveryCell)
{
    CCountingLog* log = new CCountingLog;
    std::unique_ptr<wxLog> previous(wxLog::SetActiveTarget(log));
    {
        const CFilterRuleMatcher rule(CFilterRule(4, RE, "(unclosed"));
        for (int i = 0; i < 1000; ++i)
            EXPECT_FALSE(rule.Passes(wxString::Format("cell %d (unclosed", i)));
        const CFilterRuleMatcher good(CFilterRule(4, RE, "cell [0-9]+$"));
        for (int i = 0; i < 100; ++i)
            EXPECT_TRUE(good.Passes(wxString::Format("cell %d", i)));
    }
    wxLog::FlushActive();
    EXPECT_EQ(log->m_count, 0);
    delete wxLog::SetActiveTarget(previous.release());
}

TEST(FilterMatcher, FirstRuleOfAColumnDecides)
{
    CFilter filter;
    filter.m_name = "web";
    filter.m_rules = {CFilterRule(2, EQ, "80"), CFilterRule(5, ANY, "x"), CFilterRule(5, EQ, "never"),
                      CFilterRule(2, EQ, "443"), CFilterRule(7, RE, "(")};
    const CFilterMatcher m(&filter);
    EXPECT_TRUE(m.Accepts(2, "80"));
    EXPECT_FALSE(m.Accepts(2, "443"));
    // an "Any" rule first lets the column's cells through whatever follows
    EXPECT_TRUE(m.Accepts(5, "anything"));
    EXPECT_FALSE(m.HasRule(5));
    EXPECT_FALSE(m.Accepts(7, ""));
    // columns without a rule pass every cell
    for (int position : {0, 1, 3, 4, 6, 8, 100, -1, 5000})
    {
        EXPECT_TRUE(m.Accepts(position, "whatever")) << position;
        EXPECT_FALSE(m.HasRule(position)) << position;
    }
    EXPECT_TRUE(m.HasRule(2));
    EXPECT_TRUE(m.HasRule(7));
}

TEST(FilterMatcher, NoFilterOrNoRulesPassEverything)
{
    CFilterMatcher none;
    EXPECT_TRUE(none.IsEmpty());
    EXPECT_TRUE(none.Accepts(0, "x"));
    CFilter empty;
    none.Set(&empty);
    EXPECT_TRUE(none.Accepts(3, ""));
    CFilter one;
    one.m_rules = {CFilterRule(3, NE, "*")};
    CFilterMatcher m(&one);
    EXPECT_FALSE(m.Accepts(3, "a"));
    // made again for no filter
    m.Set(nullptr);
    EXPECT_TRUE(m.Accepts(3, "a"));
    EXPECT_TRUE(m.IsEmpty());
}
