#pragma once

#include <wx/colour.h>
#include <wx/string.h>

#include <vector>

// How the per-tone graph draws one series: a filled area or a line, on the left or the
// right value axis, coloured per range of tones.
class CLineSeriesStyle
{
public:
    enum Kind
    {
        KIND_AREA = 0,
        KIND_LINE = 1
    };
    enum Axis
    {
        AXIS_LEFT = 1,
        AXIS_RIGHT = 2
    };
    struct ToneRange
    {
        int first = 0;
        int end = 0; // exclusive
        wxColour colour;
    };

    CLineSeriesStyle() = default;
    CLineSeriesStyle(int kind, int axis, std::vector<ToneRange> ranges, int penWidth);

    // The range that holds the tone, or null.
    const ToneRange* FindRange(int tone) const;

    int m_kind = KIND_AREA;
    int m_axis = AXIS_LEFT;
    std::vector<ToneRange> m_ranges;
    wxString m_label;
    int m_penWidth = 1;
};
