#include "core/searchmatcher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
const std::vector<std::vector<wxString>> kRows = {
    {"tcp", "10.0.0.7", "ESTABLISHED"},
    {"udp", "192.168.1.10", "ABC"},
    {"tcp", "172.16.0.1", "TIME_WAIT"},
    {"icmp", "192.168.1.10", "abc"},
};

int Find(const wxString& text, int column, int start, size_t rows = kRows.size())
{
    return CSearchMatcher::FindRow(text, column, start, static_cast<int>(rows), 3,
                                   [](int r, int c) { return kRows.at(static_cast<size_t>(r)).at(static_cast<size_t>(c)); });
}
} // namespace

TEST(SearchMatcher, MaskOrSubstringCaseSensitive)
{
    const struct
    {
        const char* text;
        const char* cell;
        bool match;
    } cases[] = {
        {"192.168.*", "192.168.1.10", true}, // mask over the whole cell
        {"168", "192.168.1.10", true},       // substring
        {"1?8", "192.168.1.10", false},      // a mask must cover the whole cell
        {"*1?8*", "192.168.1.10", true},
        {"abc", "ABC", false},
        {"abc", "xabcx", true},
        {"", "anything", true},
        {"", "", true},
        {"x", "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CSearchMatcher(c.text).Matches(c.cell), c.match) << c.text << " in " << c.cell;
}

TEST(SearchMatcher, FindsRowsFromTheStartRow)
{
    const int all = CSearchMatcher::ALL_COLUMNS;
    EXPECT_EQ(Find("192.168.*", all, 0), 1);
    EXPECT_EQ(Find("168", all, 0), 1);
    EXPECT_EQ(Find("168", all, 2), 3);
    EXPECT_EQ(Find("168", all, 4), -1);
    EXPECT_EQ(Find("abc", all, 0), 3);
    // an empty text matches the first searched cell of the start row
    EXPECT_EQ(Find("", all, 2), 2);
    EXPECT_EQ(Find("", 1, 0), 0);
    // one column: its display index is the column asked for
    EXPECT_EQ(Find("tcp", 0, 1), 2);
    EXPECT_EQ(Find("tcp", 1, 0), -1);
    EXPECT_EQ(Find("TIME*", 2, 0), 2);
    // a column no cell has finds nothing; start rows outside the rows are harmless
    EXPECT_EQ(Find("tcp", 7, 0), -1);
    EXPECT_EQ(Find("tcp", all, -5), 0);
    EXPECT_EQ(Find("tcp", all, 100), -1);
    EXPECT_EQ(Find("", all, 0, 0), -1);
}
