#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

// One time-stamped value of a graph series (a level or a byte counter); the series keep
// them newest first.
struct CGraphSample
{
    int64_t time = 0;   // seconds since the epoch, as the caller gave it
    uint64_t value = 0;
    bool merged = false; // the mean of two older samples
};

typedef std::deque<CGraphSample> GraphSamples;

// Per-second rate of a newer and an older counter sample: 0 when the counter dropped;
// over a span of 0 or less (a clock that stepped back counts as equal time) the
// difference itself.
uint64_t PairRate(const CGraphSample& newer, const CGraphSample& older);

// Keeps the samples no older than keepSeconds before now and, of the older ones from
// newer to older, replaces each pair of unmerged samples by one merged sample with the
// means of their times and values; a merged sample, or one whose partner is, stays.
void MergeOldPairs(GraphSamples& samples, int64_t now, int64_t keepSeconds);
