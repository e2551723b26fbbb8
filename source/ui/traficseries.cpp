/*
 * Stores counter samples newest first and derives rates from neighbouring pairs.
 */
#include "ui/traficseries.h"

#include <algorithm>

void CTraficSeries::Add(uint64_t counter, int64_t time, int64_t now)
{
    CGraphSample sample;
    sample.time = time;
    sample.value = counter;
    // Goes in front without sorting, so samples must arrive in time order.
    m_samples.push_front(sample);
    if (m_samples.size() > kMergeAbove)
        MergeOldPairs(m_samples, now, kKeepSeconds);
}

uint64_t CTraficSeries::WindowMaximum(int64_t window, int64_t now) const
{
    uint64_t largest = 0;
    // Written as i + 1 because size() - 1 would wrap around without samples.
    for (size_t i = 0; i + 1 < m_samples.size(); ++i)
    {
        if (now - m_samples[i + 1].time > window)
            break;
        largest = std::max(largest, PairRate(m_samples[i], m_samples[i + 1]));
    }
    return largest;
}

uint64_t CTraficSeries::CurrentRate() const
{
    return m_samples.size() < 2 ? 0 : PairRate(m_samples[0], m_samples[1]);
}
