/*
 * Holds one series' drawing style and looks up the colour range of a tone.
 */
#include "ui/lineseriesstyle.h"

#include <utility>

CLineSeriesStyle::CLineSeriesStyle(int kind, int axis, std::vector<ToneRange> ranges, int penWidth)
    : m_kind(kind), m_axis(axis), m_ranges(std::move(ranges)), m_penWidth(penWidth)
{
}

const CLineSeriesStyle::ToneRange* CLineSeriesStyle::FindRange(int tone) const
{
    // Where ranges overlap, the first in the list wins.
    for (const ToneRange& range : m_ranges)
        if (tone >= range.first && tone < range.end)
            return &range;
    return nullptr;
}
