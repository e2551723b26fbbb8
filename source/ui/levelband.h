#pragma once

#include <wx/colour.h>

// A coloured background band of a level graph between two axis values.
struct CLevelBand
{
    int m_low = 0;
    int m_high = 0;
    wxColour m_colour;
};
