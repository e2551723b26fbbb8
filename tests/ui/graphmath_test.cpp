// The arithmetic of the painted graphs: grid division, axis maxima, scaling without
// overflow, pair rates, the merging of old samples and the decimation of polylines.

#include "ui/graphmath.h"
#include "ui/graphsample.h"

#include <gtest/gtest.h>

#include <cstdint>

TEST(GraphMathTest, ChooseGridTakesTheFirstDivisorWithALongEnoughStep)
{
    const struct
    {
        int length;
        int divisions, step;
    } cases[] = {
        {200, 10, 20}, {99, 5, 19}, {45, 2, 22}, {19, 1, 19}, {5, 1, 5}, {-3, 1, 0},
    };
    for (const auto& c : cases)
    {
        const CGridDivision grid = ChooseGrid(c.length, {10, 5, 2, 1}, 10);
        EXPECT_EQ(grid.divisions, c.divisions) << c.length;
        EXPECT_EQ(grid.step, c.step) << c.length;
    }
    // the time axis of the level graph: 5 divisions of at least 45 pixels
    EXPECT_EQ(ChooseGrid(300, {10, 5, 3, 2, 1}, 45).divisions, 5);
    EXPECT_EQ(ChooseGrid(300, {10, 5, 3, 2, 1}, 45).step, 60);
    // capped: 64 and 32 count as 16
    EXPECT_EQ(ChooseGridCapped(200, {64, 32, 20, 16, 10}, 10, 16).divisions, 16);
    EXPECT_EQ(ChooseGridCapped(512, {64, 32, 16, 8, 4, 2, 1}, 40, 512).divisions, 8);
    EXPECT_EQ(ChooseGridCapped(512, {64, 32, 16, 8, 4, 2, 1}, 40, 512).step, 64);
}

TEST(GraphMathTest, AxisMaximaAboveTheLargestValue)
{
    const struct
    {
        uint64_t largest, level, trafic;
    } cases[] = {
        {0, 10, 1024},
        {45, 50, 1024},
        {150, 200, 1024},
        {5000, 5120, 5120},
        {50000, 51200, 51200},
        {2000000, 2097152, 2097152},
        {5000000000ull, 6000000000ull, 5120000000ull},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(NiceMaximum(c.largest), c.level) << c.largest;
        EXPECT_EQ(TraficAxisMaximum(c.largest), c.trafic) << c.largest;
    }
    // no wrap at the top of the range
    EXPECT_EQ(NiceMaximum(UINT64_MAX), UINT64_MAX);
    EXPECT_GT(NiceMaximum(UINT64_MAX / 3), UINT64_MAX / 3);
}

TEST(GraphMathTest, ScalingIsDoneInWideArithmeticAndClamped)
{
    EXPECT_EQ(MulDiv(UINT64_MAX, 100, 300), UINT64_MAX / 3);
    EXPECT_EQ(MulDiv(1, 1, 0), UINT64_MAX);
    EXPECT_EQ(MulDiv(UINT64_MAX, 2, 1), UINT64_MAX);
    // percentages: maximum 0 counts as 1; three times the maximum is 100, never wrapped
    EXPECT_EQ(PercentOfMaximum(1, 0), 100);
    EXPECT_EQ(PercentOfMaximum(100, 200), 50);
    EXPECT_EQ(PercentOfMaximum(3000, 1000), 100);
    EXPECT_EQ(PercentOfMaximum(3u * 0xFFFFFFFFull, 0xFFFFFFFFu), 100);
    // 4294967295 * 100 wraps in 32 bits to a small number
    EXPECT_EQ(PercentOfMaximum(0xFFFFFFFFu, 0xFFFFFFFFu), 100);
    EXPECT_EQ(PercentOfMaximum(0x7FFFFFFFu, 0xFFFFFFFFu), 49);
    // pixels
    EXPECT_EQ(OffsetFromTop(200, 0, 50), 200);
    EXPECT_EQ(OffsetFromTop(200, 50, 50), 0);
    EXPECT_EQ(OffsetFromTop(200, 500, 50), 0);
    EXPECT_EQ(OffsetFromTop(300, UINT64_MAX / 2, UINT64_MAX), 150);
    EXPECT_EQ(OffsetFromRight(600, 60, 120), 300);
    EXPECT_EQ(OffsetFromRight(600, -30, 120), 0);
    EXPECT_EQ(OffsetFromRight(600, INT64_MAX, 120), 600);
    EXPECT_EQ(ClampToInt(INT64_MIN), INT32_MIN);
}

TEST(GraphMathTest, PairRates)
{
    const struct
    {
        int64_t newerTime;
        uint64_t newerValue;
        int64_t olderTime;
        uint64_t olderValue;
        uint64_t rate;
    } cases[] = {
        {110, 2000, 100, 1000, 100},
        {110, 1000, 100, 2000, 0},      // the counter dropped
        {100, 1500, 100, 1000, 500},    // equal times: the difference
        {90, 1500, 100, 1000, 500},     // a clock that stepped back counts as equal time
        {101, 0x200000000ull, 100, 0, 0x200000000ull}, // a difference above 32 bits
    };
    for (const auto& c : cases)
    {
        const CGraphSample newer{c.newerTime, c.newerValue, false};
        const CGraphSample older{c.olderTime, c.olderValue, false};
        EXPECT_EQ(PairRate(newer, older), c.rate) << c.newerTime << " " << c.newerValue;
    }
}

TEST(GraphMathTest, MergeOldPairsKeepsTheLastHourAndHalvesTheRest)
{
    const int64_t now = 100000;
    GraphSamples samples;
    // newest first: two within the hour, then five older ones, one of them merged already
    samples.push_back({now - 10, 10, false});
    samples.push_back({now - 3600, 20, false});
    samples.push_back({now - 4000, 31, false});
    samples.push_back({now - 4002, 40, false});
    samples.push_back({now - 5000, 50, true});
    samples.push_back({now - 6000, 60, false});
    samples.push_back({now - 7000, 71, false});
    MergeOldPairs(samples, now, 3600);
    ASSERT_EQ(samples.size(), 5u);
    EXPECT_EQ(samples[0].time, now - 10);
    EXPECT_EQ(samples[1].time, now - 3600);
    EXPECT_FALSE(samples[1].merged);
    EXPECT_EQ(samples[2].time, now - 4001);
    EXPECT_EQ(samples[2].value, 35u);
    EXPECT_TRUE(samples[2].merged);
    EXPECT_EQ(samples[3].value, 50u); // merged already: kept
    EXPECT_EQ(samples[4].time, now - 6500);
    EXPECT_EQ(samples[4].value, 65u);
    // means of huge values do not overflow
    GraphSamples big{{0, UINT64_MAX, false}, {0, UINT64_MAX - 2, false}};
    MergeOldPairs(big, now, 3600);
    ASSERT_EQ(big.size(), 1u);
    EXPECT_EQ(big[0].value, UINT64_MAX - 1);
}

TEST(GraphMathTest, DecimateKeepsTheExtremesOfEachColumnInTheirOrder)
{
    std::vector<wxPoint> points = {{10, 5}, {10, 9}, {10, 1}, {10, 6}, {10, 4}, {9, 3}, {8, 2}, {8, 2}};
    DecimatePolyline(points);
    const std::vector<wxPoint> expected = {{10, 9}, {10, 1}, {9, 3}, {8, 2}};
    EXPECT_EQ(points, expected);
    std::vector<wxPoint> none;
    DecimatePolyline(none);
    EXPECT_TRUE(none.empty());
}
