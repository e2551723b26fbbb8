#include "core/macentry.h"
#include "core/rgbcolour.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

TEST(MACEntry, ScheduleTextRoundTripsAndOnlyAWholeWeekIsTaken)
{
    CMACEntry e(false);
    EXPECT_TRUE(e.m_schedule.none());
    EXPECT_FALSE(e.m_schedEnabled);
    EXPECT_TRUE(CMACEntry().m_schedule.all());

    std::string text(CMACEntry::HOURS, '0');
    text[0] = text[25] = text[167] = '1';
    ScheduleFromText(e, text);
    EXPECT_EQ(ScheduleToText(e), text);
    EXPECT_TRUE(e.m_schedule[25]);

    for (const std::string& bad : {std::string(), std::string(167, '0'), std::string(169, '0')})
    {
        CMACEntry kept;
        ScheduleFromText(kept, bad);
        EXPECT_TRUE(kept.m_schedule.all()) << bad.size();
    }
    CMACEntry other;
    ScheduleFromText(other, std::string(CMACEntry::HOURS, 'x')); // only '1' allows
    EXPECT_TRUE(other.m_schedule.none());
}

TEST(MACEntry, BlockedOnlyInAClearHourWhileScheduling)
{
    setenv("TZ", "UTC", 1);
    tzset();
    const std::time_t monday0000 = 1704067200;                 // 2024-01-01 00:00 UTC
    const std::time_t sunday0300 = monday0000 - 86400 + 3 * 3600; // 2023-12-31 03:00 UTC
    CMACEntry e;
    e.m_schedule.reset(3);  // Sunday 03:00
    e.m_schedule.reset(24); // Monday 00:00
    EXPECT_FALSE(IsBlockedNow(e, sunday0300)); // scheduling off
    e.m_schedEnabled = true;
    EXPECT_TRUE(IsBlockedNow(e, sunday0300));
    EXPECT_TRUE(IsBlockedNow(e, monday0000));
    EXPECT_FALSE(IsBlockedNow(e, monday0000 + 3600));
    // The same test on an hour index.
    EXPECT_EQ(HourOfWeek(sunday0300), 3);
    EXPECT_EQ(HourOfWeek(monday0000 + 3599), 24);
    EXPECT_TRUE(IsBlockedInHour(e, 3));
    EXPECT_FALSE(IsBlockedInHour(e, 4));
    EXPECT_FALSE(IsBlockedInHour(e, -1));
    EXPECT_FALSE(IsBlockedInHour(e, CMACEntry::HOURS));
    e.m_schedEnabled = false;
    EXPECT_FALSE(IsBlockedInHour(e, 3));
    unsetenv("TZ");
    tzset();
}

TEST(MACEntry, HourOfWeekInLocalTimeAndTheTestOfAnHour)
{
    setenv("TZ", "XYZ-3", 1); // UTC+3
    tzset();
    const std::time_t monday0000utc = 1704067200; // 2024-01-01 00:00 UTC
    const struct
    {
        std::time_t when;
        int hour;
    } cases[] = {
        {monday0000utc, 24 + 3},
        {monday0000utc - 3 * 3600, 24},                // local Monday 00:00
        {monday0000utc - 3 * 3600 - 1, 23},            // local Sunday 23:59:59
        {monday0000utc - 27 * 3600, 0},                // local Sunday 00:00
        {monday0000utc + 5 * 86400 + 20 * 3600 + 3599, 167}, // local Saturday 23:59:59
    };
    for (const auto& c : cases)
        EXPECT_EQ(HourOfWeek(c.when), c.hour) << c.when;
    unsetenv("TZ");
    tzset();

    CMACEntry e;
    e.m_schedule.reset(0);
    e.m_schedule.reset(167);
    EXPECT_FALSE(IsBlockedInHour(e, 0)); // scheduling off
    e.m_schedEnabled = true;
    for (int hour : {0, 167})
        EXPECT_TRUE(IsBlockedInHour(e, hour)) << hour;
    for (int hour : {1, 166, -1, 168, 1000})
        EXPECT_FALSE(IsBlockedInHour(e, hour)) << hour;
}

TEST(RGBColour, NamedColoursUseTheirNameOthersTheCssForm)
{
    const struct
    {
        CRGBColour colour;
        const char* text;
    } cases[] = {
        {CRGBColour(255, 0, 0), "RED"},
        {CRGBColour(0, 0, 0), "BLACK"},
        {CRGBColour(112, 219, 147), "AQUAMARINE"},
        {CRGBColour(0, 128, 255), "rgb(0, 128, 255)"},
        {CRGBColour(255, 128, 128), "rgb(255, 128, 128)"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(ColourToText(c.colour), c.text);
        CRGBColour back;
        ASSERT_TRUE(ColourFromText(c.text, back)) << c.text;
        EXPECT_EQ(back, c.colour) << c.text;
    }
}

TEST(RGBColour, EveryColourComesBackFromItsText)
{
    std::set<std::string> names;
    for (int r = 0; r < 256; r += 5)
        for (int g = 0; g < 256; g += 7)
            for (int b = 0; b < 256; b += 3)
            {
                const CRGBColour c(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b));
                const std::string text = ColourToText(c);
                CRGBColour back;
                ASSERT_TRUE(ColourFromText(text, back)) << text;
                ASSERT_EQ(back, c) << text;
            }
}

TEST(RGBColour, OtherSpellingsAndBadTexts)
{
    const struct
    {
        const char* text;
        bool ok;
        CRGBColour colour;
    } cases[] = {
        {"red", true, CRGBColour(255, 0, 0)},
        {"light gray", true, CRGBColour(192, 192, 192)},
        {"RGB(1,2,3)", true, CRGBColour(1, 2, 3)},
        {" rgba(4, 5, 6, 0.5) ", true, CRGBColour(4, 5, 6)},
        {"#0A0b0C", true, CRGBColour(10, 11, 12)},
        {"", false, CRGBColour()},
        {"rgb(256, 0, 0)", false, CRGBColour()},
        {"rgb(1, 2)", false, CRGBColour()},
        {"rgb(1, 2, 3, 4)", false, CRGBColour()},
        {"rgb(-1, 2, 3)", false, CRGBColour()},
        {"rgb(1, 2, 3", false, CRGBColour()},
        {"#12345", false, CRGBColour()},
        {"#GG0000", false, CRGBColour()},
        {"ultraviolet", false, CRGBColour()},
    };
    for (const auto& c : cases)
    {
        CRGBColour got(9, 9, 9);
        EXPECT_EQ(ColourFromText(c.text, got), c.ok) << c.text;
        if (c.ok)
        {
            EXPECT_EQ(got, c.colour) << c.text;
        }
        else
        {
            EXPECT_EQ(got, CRGBColour(9, 9, 9)) << c.text;
        }
    }
}
