#include "ui/graphmath.h"

#include <algorithm>
#include <climits>

namespace
{
__extension__ typedef unsigned __int128 Wide;
}

CGridDivision ChooseGrid(int length, std::initializer_list<int> divisors, int minStep)
{
    CGridDivision grid;
    grid.step = std::max(length, 0);
    for (int d : divisors)
        if (d > 0 && length / d >= minStep)
        {
            grid.divisions = d;
            grid.step = length / d;
            break;
        }
    return grid;
}

CGridDivision ChooseGridCapped(int length, std::initializer_list<int> divisors, int minStep, int cap)
{
    CGridDivision grid;
    grid.step = std::max(length, 0);
    for (int d : divisors)
    {
        d = std::min(d, cap);
        if (d > 0 && length / d >= minStep)
        {
            grid.divisions = d;
            grid.step = length / d;
            break;
        }
    }
    return grid;
}

uint64_t AxisMaximum(uint64_t largest, uint64_t minUnit)
{
    uint64_t unit = 0;
    if (largest < 1024)
        unit = 1;
    else if (largest < 1048576)
        unit = 1024;
    else if (largest < 1073741824)
        unit = 1048576;
    unit = std::max(unit, minUnit);
    while (largest / unit > 10)
        unit *= 10;
    const Wide top = (Wide(largest / unit) + 1) * unit;
    return top > UINT64_MAX ? UINT64_MAX : static_cast<uint64_t>(top);
}

uint64_t MulDiv(uint64_t a, uint64_t b, uint64_t c)
{
    if (c == 0)
        return UINT64_MAX;
    const Wide r = Wide(a) * b / c;
    return r > UINT64_MAX ? UINT64_MAX : static_cast<uint64_t>(r);
}

uint8_t PercentOfMaximum(uint64_t value, uint64_t maximum)
{
    return static_cast<uint8_t>(std::min<uint64_t>(MulDiv(value, 100, std::max<uint64_t>(maximum, 1)), 100));
}

int ClampToInt(int64_t value)
{
    return static_cast<int>(std::clamp<int64_t>(value, INT_MIN, INT_MAX));
}

uint64_t SaturatingAdd(uint64_t a, uint64_t b)
{
    return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

int OffsetFromTop(int height, uint64_t value, uint64_t axisMax)
{
    if (height <= 0 || axisMax == 0)
        return 0;
    value = std::min(value, axisMax);
    return static_cast<int>(MulDiv(static_cast<uint64_t>(height), axisMax - value, axisMax));
}

int OffsetFromRight(int width, int64_t span, int64_t window)
{
    if (width <= 0 || span <= 0)
        return 0;
    if (window <= 0)
        return width;
    const uint64_t x = MulDiv(static_cast<uint64_t>(width), static_cast<uint64_t>(span), static_cast<uint64_t>(window));
    return static_cast<int>(std::min<uint64_t>(x, static_cast<uint64_t>(width)));
}

void DecimatePolyline(std::vector<wxPoint>& points)
{
    size_t out = 0;
    for (size_t i = 0; i < points.size();)
    {
        size_t end = i + 1;
        size_t top = i, low = i;
        while (end < points.size() && points[end].x == points[i].x)
        {
            if (points[end].y < points[top].y)
                top = end;
            if (points[end].y > points[low].y)
                low = end;
            ++end;
        }
        // the run's highest and lowest point, in their order; a pen draws the column
        // between them, and the steps to the neighbouring columns hardly move
        const size_t first = std::min(top, low), second = std::max(top, low);
        points[out++] = points[first];
        if (second != first)
            points[out++] = points[second];
        i = end;
    }
    points.resize(out);
}
