/*
 * Works out the rate between two samples of a counter and thins out old samples by averaging
 * neighbours in pairs, no sample more than once.
 */
#include "ui/graphsample.h"

uint64_t PairRate(const CGraphSample& newer, const CGraphSample& older)
{
    if (newer.value < older.value)
        return 0;
    const uint64_t difference = newer.value - older.value;
    const int64_t span = newer.time - older.time;
    // Whole-number division drops the remainder: a rise of 100 over 30 seconds gives 3.
    return span <= 0 ? difference : difference / static_cast<uint64_t>(span);
}

void MergeOldPairs(GraphSamples& samples, int64_t now, int64_t keepSeconds)
{
    GraphSamples rebuilt;
    auto old = [&](const CGraphSample& s) { return now - s.time > keepSeconds; };
    for (size_t i = 0; i < samples.size();)
    {
        const CGraphSample& a = samples[i];
        // An old sample left without a partner can pair later, once its newer neighbour is old
        // too.
        if (old(a) && !a.merged && i + 1 < samples.size() && old(samples[i + 1]) && !samples[i + 1].merged)
        {
            const CGraphSample& b = samples[i + 1];
            CGraphSample mean;
            // halves first: neither sum may overflow
            mean.time = a.time / 2 + b.time / 2 + (a.time % 2 + b.time % 2) / 2;
            // The last term restores what halving lost: 3 and 5 give 1 + 2 + 1 = 4.
            mean.value = a.value / 2 + b.value / 2 + (a.value % 2 + b.value % 2) / 2;
            mean.merged = true;
            rebuilt.push_back(mean);
            i += 2;
        }
        else
            rebuilt.push_back(samples[i++]);
    }
    samples.swap(rebuilt);
}
