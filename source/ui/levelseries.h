#pragma once

#include "ui/graphsample.h"

#include <cstddef>
#include <cstdint>

// The samples of one level-graph series, newest first, kept short: duplicates and
// day-old samples beyond the 50 newest go, spikes are clamped (curves) or dropped
// (rates) against the running average, and samples older than an hour are merged in
// pairs once the series outgrows its limit.
class CLevelSeries
{
public:
    explicit CLevelSeries(bool rateStyle = false) : m_rateStyle(rateStyle) {}

    // Adds a sample at the front; more than halvingLimit samples start the merging.
    void Add(int64_t time, uint64_t value, int64_t now, size_t halvingLimit);

    const GraphSamples& Samples() const { return m_samples; }
    bool IsRateStyle() const { return m_rateStyle; }
    // The largest value of the series (curves), or the largest rate of the pairs whose
    // older sample lies within the window back from now (rates).
    uint64_t LargestValue(int64_t window, int64_t now) const;
    // The running average of complete groups of 100 non-zero values, newest first; 0
    // before there are 100.
    uint64_t RunningAverage() const;

    static const size_t kKeptNewest = 50;
    static const int64_t kDropAge = 86400;
    static const int64_t kHalvingAge = 3600;

private:
    void Thin(int64_t now);
    void FilterSpikes();

    bool m_rateStyle;
    GraphSamples m_samples;
};
