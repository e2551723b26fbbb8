#include "core/listrows.h"
#include "core/textutils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <string>
#include <vector>

namespace
{
struct Row
{
    wxString name;
    wxString address;
    int number;
};

std::vector<Row> Rows()
{
    return {{"delta", "10.0.0.10", 4}, {"alpha", "9.1.1.1", 2},  {"Charlie", "10.0.0.9", 3},
            {"bravo", "192.168.1.1", 2}, {"echo", "10.0.0.10", 5}, {"", "1.2.3.4", -1}};
}

template <class F>
std::vector<std::string> Visible(const CListRows<Row>& rows, F field)
{
    std::vector<std::string> out;
    for (size_t i = 0; i < rows.GetVisibleCount(); ++i)
        out.push_back(field(*rows.GetVisible(static_cast<long>(i))));
    return out;
}

std::string Name(const Row& r)
{
    return r.name.ToStdString();
}
} // namespace

TEST(ListRows, FilterKeepsTheOrderOfAllRows)
{
    CListRows<Row> rows;
    rows.Assign(Rows());
    EXPECT_EQ(rows.GetVisibleCount(), 0u);
    rows.Filter([](const Row& r) { return r.number >= 3; });
    EXPECT_EQ(Visible(rows, Name), (std::vector<std::string>{"delta", "Charlie", "echo"}));
    EXPECT_EQ(rows.GetAllIndex(1), 2u);
    // past the visible copy there is no row
    EXPECT_EQ(rows.GetVisible(3), nullptr);
    EXPECT_EQ(rows.GetVisible(-1), nullptr);
    EXPECT_EQ(rows.GetAll().size(), 6u);
    rows.Append({"foxtrot", "", 9}, true);
    rows.Append({"golf", "", 0}, false);
    EXPECT_EQ(Visible(rows, Name), (std::vector<std::string>{"delta", "Charlie", "echo", "foxtrot"}));
    rows.Clear();
    EXPECT_EQ(rows.GetVisibleCount(), 0u);
    EXPECT_EQ(rows.GetVisible(0), nullptr);
}

TEST(ListRows, SortsTextsByCharacterCodeBothWays)
{
    CListRows<Row> rows;
    rows.Assign(Rows());
    rows.Filter([](const Row&) { return true; });
    const auto name = [](const Row& r) -> const wxString& { return r.name; };
    rows.SortByText(name, false);
    EXPECT_EQ(Visible(rows, Name), (std::vector<std::string>{"", "Charlie", "alpha", "bravo", "delta", "echo"}));
    rows.SortByText(name, true);
    EXPECT_EQ(Visible(rows, Name), (std::vector<std::string>{"echo", "delta", "bravo", "alpha", "Charlie", ""}));
    // a prefix sorts before the longer text
    rows.Assign({{"ab", "", 0}, {"a", "", 0}, {"abc", "", 0}});
    rows.Filter([](const Row&) { return true; });
    rows.SortByText(name, false);
    EXPECT_EQ(Visible(rows, Name), (std::vector<std::string>{"a", "ab", "abc"}));
}

TEST(ListRows, SortsAddressesAsNumbers)
{
    CListRows<Row> rows;
    rows.Assign(Rows());
    rows.Filter([](const Row& r) { return !r.name.empty(); });
    const auto address = [](const Row& r) { return DottedAddressValue(r.address); };
    rows.SortByNumber(address, false);
    const auto addr = [](const Row& r) { return r.address.ToStdString(); };
    EXPECT_EQ(Visible(rows, addr),
              (std::vector<std::string>{"9.1.1.1", "10.0.0.9", "10.0.0.10", "10.0.0.10", "192.168.1.1"}));
    rows.SortByNumber(address, true);
    EXPECT_EQ(Visible(rows, addr),
              (std::vector<std::string>{"192.168.1.1", "10.0.0.10", "10.0.0.10", "10.0.0.9", "9.1.1.1"}));
    rows.SortByNumber([](const Row& r) { return r.number; }, true);
    EXPECT_EQ(Visible(rows, [](const Row& r) { return std::to_string(r.number); }),
              (std::vector<std::string>{"5", "4", "3", "2", "2"}));
}

// Equal keys in both directions: a descending order that were "not less than" would
// let the sort read past its keys (the sanitizer build sees it); this one is strict.
TEST(ListRows, ManyEqualKeysSortBothWays)
{
    for (bool oneDiffers : {false, true})
    {
        std::vector<Row> many(2000, Row{"same", "10.0.0.1", 7});
        if (oneDiffers)
            many[1000] = Row{"zulu", "10.0.0.2", 8};
        CListRows<Row> rows;
        rows.Assign(many);
        rows.Filter([](const Row&) { return true; });
        for (bool descending : {true, false})
        {
            const size_t top = descending ? 0 : 1999;
            rows.SortByText([](const Row& r) -> const wxString& { return r.name; }, descending);
            EXPECT_EQ(rows.GetVisible(static_cast<long>(top))->name, oneDiffers ? "zulu" : "same");
            rows.SortByNumber([](const Row& r) { return r.number; }, descending);
            EXPECT_EQ(rows.GetVisible(static_cast<long>(top))->number, oneDiffers ? 8 : 7);
            rows.SortByNumber([](const Row& r) { return DottedAddressValue(r.address); }, descending);
            // still every row once
            std::vector<bool> seen(2000, false);
            ASSERT_EQ(rows.GetVisibleCount(), 2000u);
            for (size_t i = 0; i < rows.GetVisibleCount(); ++i)
            {
                ASSERT_LT(rows.GetAllIndex(i), 2000u);
                EXPECT_FALSE(seen[rows.GetAllIndex(i)]);
                seen[rows.GetAllIndex(i)] = true;
            }
        }
    }
}

// Keys of every width and sign, in both directions, against a plain sort of the keys.
TEST(ListRows, NumberSortsAgreeWithAPlainSort)
{
    uint64_t x = 99;
    auto next = [&x] { return x = x * 6364136223846793005ull + 1442695040888963407ull; };
    const std::vector<std::function<int64_t(uint64_t)>> shapes = {
        [](uint64_t r) { return static_cast<int64_t>(r % 7); },                   // few values
        [](uint64_t r) { return static_cast<int64_t>(r % 100000) - 50000; },       // negative ones
        [](uint64_t r) { return static_cast<int64_t>(r >> 1); },                   // wider than 32 bits
        [](uint64_t r) { return -static_cast<int64_t>(r >> 2); },
        [](uint64_t r) { return r % 3 ? INT64_MIN : INT64_MAX; },
    };
    for (size_t s = 0; s < shapes.size(); ++s)
        for (bool descending : {false, true})
        {
            std::vector<Row> all;
            std::vector<int64_t> keys;
            for (int i = 0; i < 3000; ++i)
            {
                keys.push_back(shapes[s](next()));
                all.push_back(Row{"", "", i});
            }
            CListRows<Row> rows;
            rows.Assign(all);
            rows.Filter([](const Row& r) { return r.number % 5 != 0; });
            rows.SortByNumber([&keys](const Row& r) { return keys[static_cast<size_t>(r.number)]; }, descending);
            std::vector<int64_t> expected, got;
            for (const Row& r : all)
                if (r.number % 5 != 0)
                    expected.push_back(keys[static_cast<size_t>(r.number)]);
            std::sort(expected.begin(), expected.end());
            if (descending)
                std::reverse(expected.begin(), expected.end());
            for (size_t i = 0; i < rows.GetVisibleCount(); ++i)
                got.push_back(keys[static_cast<size_t>(rows.GetVisible(static_cast<long>(i))->number)]);
            EXPECT_EQ(got, expected) << "shape " << s << (descending ? " descending" : "");
        }
    // unsigned keys above 2^32
    CListRows<Row> rows;
    rows.Assign(Rows());
    rows.Filter([](const Row&) { return true; });
    rows.SortByNumber([](const Row& r) { return static_cast<uint64_t>(r.number + 1) << 40; }, false);
    const std::vector<std::string> names = Visible(rows, Name);
    EXPECT_EQ(names.front(), "");
    EXPECT_EQ(names[3], "Charlie");
    EXPECT_EQ(names.back(), "echo");
}

TEST(ListRows, AddressTextsSortAsNumbers)
{
    CListRows<Row> rows;
    rows.Assign(Rows());
    rows.Filter([](const Row&) { return true; });
    const auto address = [](const Row& r) -> const wxString& { return r.address; };
    rows.SortByTextNumber(address, DottedAddressValue, false);
    const auto addr = [](const Row& r) { return r.address.ToStdString(); };
    EXPECT_EQ(Visible(rows, addr), (std::vector<std::string>{"1.2.3.4", "9.1.1.1", "10.0.0.9", "10.0.0.10", "10.0.0.10",
                                                             "192.168.1.1"}));
    rows.SortByTextNumber(address, DottedAddressValue, true);
    EXPECT_EQ(Visible(rows, addr).front(), "192.168.1.1");
    EXPECT_EQ(Visible(rows, addr).back(), "1.2.3.4");
}

// Filtering by the matcher over the cells gives what the row-by-row filter gives.
TEST(ListRows, FilterCellsAgreesWithFilter)
{
    std::vector<Row> all;
    for (int i = 0; i < 1000; ++i)
        all.push_back(Row{wxString::Format("n%d", i % 13), wxString::Format("10.0.%d.%d", i % 3, i % 7), i});
    CFilter f;
    f.m_rules = {CFilterRule(1, CFilterRule::RULE_EQUAL, "10.0.1.*"), CFilterRule(0, CFilterRule::RULE_NOT_EQUAL, "n1?")};
    const std::vector<int> positions = {0, 1, 2};
    const auto cell = [](const Row& r, int c) -> const wxString& { return c == 0 ? r.name : r.address; };
    for (const CFilter* filter : std::vector<const CFilter*>{nullptr, &f})
    {
        const CFilterMatcher matcher(filter);
        CListRows<Row> a, b;
        a.Assign(all);
        b.Assign(all);
        a.Filter([&](const Row& r) {
            for (int p : positions)
                if (p < 2 && !matcher.Accepts(p, cell(r, p)))
                    return false;
            return true;
        });
        b.FilterCells(matcher, {0, 1}, cell);
        ASSERT_EQ(a.GetVisibleCount(), b.GetVisibleCount());
        for (size_t i = 0; i < a.GetVisibleCount(); ++i)
            EXPECT_EQ(a.GetAllIndex(i), b.GetAllIndex(i));
        if (filter)
            EXPECT_TRUE(a.GetVisibleCount() > 0 && a.GetVisibleCount() < 1000u) << a.GetVisibleCount();
        else
            EXPECT_EQ(a.GetVisibleCount(), 1000u);
    }
}
