/*
 * Keeps one series short and free of extreme values as samples arrive, and reports its peak. Each
 * addition puts the sample in front, thins the list, filters spikes against the running average
 * and only then merges old pairs if the list is still too long. Thinning and the pair rates rely
 * on the newest-first order, so samples have to be added in time order.
 */
#include "ui/levelseries.h"

#include "ui/graphmath.h"

#include <algorithm>

void CLevelSeries::Add(int64_t time, uint64_t value, int64_t now, size_t halvingLimit)
{
    CGraphSample sample;
    sample.time = time;
    sample.value = value;
    m_samples.push_front(sample);
    Thin(now);
    if (m_samples.size() >= 2)
        FilterSpikes();
    if (m_samples.size() > halvingLimit)
        MergeOldPairs(m_samples, now, kHalvingAge);
}

void CLevelSeries::Thin(int64_t now)
{
    // one erasure per added sample: the day-old tail, or the middle of three equal values
    for (size_t i = kKeptNewest; i < m_samples.size(); ++i)
    {
        if (now - m_samples[i].time > kDropAge)
        {
            m_samples.erase(m_samples.begin() + static_cast<std::ptrdiff_t>(i), m_samples.end());
            return;
        }
        // The index check keeps i - 2 at 50 or above, so the 50 newest samples stay untouched.
        // Erasing only the middle one keeps both ends of a flat stretch.
        if (i >= kKeptNewest + 2 && m_samples[i].value == m_samples[i - 1].value &&
            m_samples[i - 1].value == m_samples[i - 2].value)
        {
            m_samples.erase(m_samples.begin() + static_cast<std::ptrdiff_t>(i - 1));
            return;
        }
    }
}

uint64_t CLevelSeries::RunningAverage() const
{
    uint64_t sum = 0, average = 0;
    unsigned count = 0;
    bool first = true;
    for (const CGraphSample& s : m_samples)
    {
        sum = SaturatingAdd(sum, s.value);
        // Zeros do not advance the count, so a group may span more than 100 samples; an unfinished
        // group at the old end is ignored.
        if (s.value != 0 && ++count == 100)
        {
            const uint64_t mean = sum / 100;
            // Halving before adding cannot overflow, and the last term restores the lost
            // remainders: 3 and 5 give 1 + 2 + 1 = 4.
            average = first ? mean : average / 2 + mean / 2 + (average % 2 + mean % 2) / 2;
            first = false;
            sum = 0;
            count = 0;
        }
    }
    return average;
}

void CLevelSeries::FilterSpikes()
{
    const uint64_t average = RunningAverage();
    // Without a complete group there is nothing to compare with, so every sample stays.
    if (average == 0)
        return;
    const uint64_t limit = MulDiv(average, 100, 1);
    if (!m_rateStyle)
    {
        for (CGraphSample& s : m_samples)
            s.value = std::min(s.value, limit);
        return;
    }
    // erasing the older sample of a pair changes only that pair: check it again
    for (size_t i = 0; i + 1 < m_samples.size();)
    {
        if (PairRate(m_samples[i], m_samples[i + 1]) > limit)
            m_samples.erase(m_samples.begin() + static_cast<std::ptrdiff_t>(i + 1));
        else
            ++i;
    }
}

uint64_t CLevelSeries::LargestValue(int64_t window, int64_t now) const
{
    uint64_t largest = 0;
    if (!m_rateStyle)
    {
        for (const CGraphSample& s : m_samples)
            largest = std::max(largest, s.value);
        return largest;
    }
    for (size_t i = 0; i + 1 < m_samples.size(); ++i)
        if (now - m_samples[i + 1].time <= window)
            largest = std::max(largest, PairRate(m_samples[i], m_samples[i + 1]));
    return largest;
}
