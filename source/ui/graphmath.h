#pragma once

#include <wx/gdicmn.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

// Arithmetic the painted graphs share: grid division, axis maxima, scaling in 64 bits
// (with a 128-bit intermediate) clamped before it is narrowed to pixels.

struct CGridDivision
{
    int step = 0;      // pixels per division
    int divisions = 1;
};

// The first divisor d with length / d >= minStep gives d divisions of length / d pixels;
// none fits: one division of the whole length (0 for a negative length).
CGridDivision ChooseGrid(int length, std::initializer_list<int> divisors, int minStep);
// As ChooseGrid, each divisor first lowered to cap.
CGridDivision ChooseGridCapped(int length, std::initializer_list<int> divisors, int minStep, int cap);

// The top of a value axis above the largest value: a unit of 1, 1024 or 1048576 (at least
// minUnit), times ten while the value holds it more than ten times, and the next multiple
// of it above the value. Saturates at UINT64_MAX.
uint64_t AxisMaximum(uint64_t largest, uint64_t minUnit);
// The level graph's axis: 0 gives 10, 45 gives 50, 5000 gives 5120.
inline uint64_t NiceMaximum(uint64_t largest)
{
    return AxisMaximum(largest, 10);
}
// The traffic graph's axis (bits per second): 0 gives 1024, 50000 gives 51200.
inline uint64_t TraficAxisMaximum(uint64_t largest)
{
    return AxisMaximum(largest, 1024);
}

// a * b / c without overflow of the product; UINT64_MAX when c is 0 or the result does
// not fit.
uint64_t MulDiv(uint64_t a, uint64_t b, uint64_t c);
// value * 100 / maximum, a maximum of 0 counting as 1, at most 100.
uint8_t PercentOfMaximum(uint64_t value, uint64_t maximum);
int ClampToInt(int64_t value);
uint64_t SaturatingAdd(uint64_t a, uint64_t b);

// The pixel offset from the top of a span of height pixels for a value on an axis from
// 0 (bottom) to axisMax (top); values above the axis give 0.
int OffsetFromTop(int height, uint64_t value, uint64_t axisMax);
// The pixels left of the right edge for a time span back from the newest time over a
// window of that many seconds; a negative span (a clock that stepped back) gives 0, and
// the result is at most width.
int OffsetFromRight(int width, int64_t span, int64_t window);

// Drops the points a pen would draw over anyway: of each run of points on one pixel
// column only the highest and the lowest are kept, in their order.
void DecimatePolyline(std::vector<wxPoint>& points);
