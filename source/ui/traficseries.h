#pragma once

#include "ui/graphsample.h"

#include <cstddef>
#include <cstdint>

// The byte counter of one interface and direction, newest first; past 7200 samples the
// ones older than an hour are merged in pairs.
class CTraficSeries
{
public:
    void Add(uint64_t counter, int64_t time, int64_t now);

    const GraphSamples& Samples() const { return m_samples; }
    // The largest rate of consecutive pairs whose older sample lies within the window
    // back from now; 0 with fewer than two samples.
    uint64_t WindowMaximum(int64_t window, int64_t now) const;
    // The rate of the two newest samples; 0 with fewer than two.
    uint64_t CurrentRate() const;

    static const size_t kMergeAbove = 7200;
    static const int64_t kKeepSeconds = 3600;

private:
    GraphSamples m_samples;
};
