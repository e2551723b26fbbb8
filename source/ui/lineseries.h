#pragma once

#include "ui/lineseriesstyle.h"

#include <cstdint>
#include <deque>
#include <vector>

// One series of the per-tone graph: its style, the value drawn at the top of the plot
// and a short history of snapshots (one value per tone), newest first.
class CLineSeries
{
public:
    struct Snapshot
    {
        int64_t time = 0;
        std::vector<int> values;
    };

    CLineSeries() = default;
    CLineSeries(const CLineSeriesStyle& style, int maximum) : m_style(style), m_maximum(maximum) {}

    // Adds a snapshot stamped now and trims the history.
    void AddSnapshot(const std::vector<int>& values, int64_t now, int tones);
    // The newest snapshot of the current clock hour; null when there is none.
    const Snapshot* ShownSnapshot(int64_t now) const;
    const std::deque<Snapshot>& Snapshots() const { return m_snapshots; }

    // Both times in the same local clock hour of the same day.
    static bool SameHour(int64_t a, int64_t b);

    CLineSeriesStyle m_style;
    int m_maximum = 0;

    static const size_t kTrimAbove = 10;
    static const int64_t kKeepSeconds = 90000;

private:
    void Trim(int64_t now, int tones);

    std::deque<Snapshot> m_snapshots;
};
