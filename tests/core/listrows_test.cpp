#include "core/listrows.h"
#include "core/textutils.h"

#include <gtest/gtest.h>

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
