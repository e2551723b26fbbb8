// The numbers of the options pages' text fields: the leading number and the port check.

#include "dialogs/optionnumber.h"

#include <gtest/gtest.h>

#include <climits>

// Runs one table of texts through both functions, so each row shows where they part: "25x" has the
// leading number 25 but is no port, and 65536 is read in full yet lies one above the last port.
// Numbers beyond int stop at INT_MAX or INT_MIN instead of wrapping.
TEST(OptionNumber, LeadingNumberAndPortText)
{
    const struct
    {
        const char* text;
        int leading;
        bool port;
    } cases[] = {
        {"514", 514, true},        {"", 0, false},           {"0", 0, false},
        {"1", 1, true},            {"65535", 65535, true},   {"65536", 65536, false},
        {"70000", 70000, false},   {" 25 ", 25, true},       {"25x", 25, false},
        {"x25", 0, false},         {"-1", -1, false},        {"+25", 25, false},
        {"2.5", 2, false},         {"000025", 25, true},    {"99999999999", INT_MAX, false},
        {"-99999999999", INT_MIN, false}, {"\xd9\xa1", 0, false},
    };
    for (const auto& c : cases)
    {
        const wxString text = wxString::FromUTF8(c.text);
        EXPECT_EQ(LeadingNumber(text), c.leading) << c.text;
        EXPECT_EQ(IsPortText(text), c.port) << c.text;
    }
}
