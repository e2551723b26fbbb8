#include "core/rowtext.h"

#include <gtest/gtest.h>

TEST(RowText, CellsJoinedByTabsAndEveryRowEnded)
{
    const auto cell = [](long row, int column) { return wxString::Format("r%ldc%d", row, column); };
    EXPECT_EQ(RowsAsText({1, 3}, 3, cell), "r1c0\tr1c1\tr1c2\nr3c0\tr3c1\tr3c2\n");
    EXPECT_EQ(RowsAsText({0}, 1, cell), "r0c0\n");
    EXPECT_EQ(RowsAsText({}, 3, cell), "");
    // empty cells keep their tabs
    EXPECT_EQ(RowsAsText({2}, 3, [](long, int c) { return c == 1 ? wxString("x") : wxString(); }), "\tx\t\n");
}
