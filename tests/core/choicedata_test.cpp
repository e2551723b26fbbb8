#include "core/choicedata.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Stands in for a choice control.
struct FakeChoice
{
    std::vector<void*> data;
    int selection = -1;
    int GetSelection() const { return selection; }
    unsigned GetCount() const { return static_cast<unsigned>(data.size()); }
    void* GetClientData(unsigned n) const { return data[n]; }
};
} // namespace

TEST(ChoiceData, SelectedItemsDataOrNull)
{
    int a = 1, b = 2;
    FakeChoice choice{{&a, &b}};
    EXPECT_EQ(GetSelectedClientData(choice), nullptr);
    choice.selection = 1;
    EXPECT_EQ(GetSelectedClientData(choice), &b);
    choice.selection = 2;
    EXPECT_EQ(GetSelectedClientData(choice), nullptr);
}
