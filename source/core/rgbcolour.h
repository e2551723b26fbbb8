#pragma once

#include <cstdint>
#include <string>

// A colour as stored in the settings, independent of the GUI toolkit.
class CRGBColour
{
public:
    CRGBColour() = default;
    CRGBColour(uint8_t r, uint8_t g, uint8_t b) : m_red(r), m_green(g), m_blue(b) {}

    bool operator==(const CRGBColour& o) const
    {
        return m_red == o.m_red && m_green == o.m_green && m_blue == o.m_blue;
    }
    bool operator!=(const CRGBColour& o) const { return !(*this == o); }

    uint8_t m_red = 0;
    uint8_t m_green = 0;
    uint8_t m_blue = 0;
};

// The toolkit's standard colour name when the colour has one ("RED"), otherwise the CSS
// form "rgb(r, g, b)".
std::string ColourToText(const CRGBColour& colour);
// Reads a standard name (any case, "gray" for "grey"), "rgb(r, g, b)", "rgba(r, g, b, a)"
// or "#RRGGBB"; false for anything else.
bool ColourFromText(const std::string& text, CRGBColour& colour);
