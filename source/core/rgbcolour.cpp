#include "core/rgbcolour.h"

#include "core/charclass.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace
{
struct NamedColour
{
    const char* name;
    uint8_t r, g, b;
};

// The toolkit's colour database.
const NamedColour kColours[] = {
    {"AQUAMARINE", 112, 219, 147},       {"BLACK", 0, 0, 0},
    {"BLUE", 0, 0, 255},                 {"BLUE VIOLET", 159, 95, 159},
    {"BROWN", 165, 42, 42},              {"CADET BLUE", 95, 159, 159},
    {"CORAL", 255, 127, 0},              {"CORNFLOWER BLUE", 66, 66, 111},
    {"CYAN", 0, 255, 255},               {"DARK GREY", 47, 47, 47},
    {"DARK GREEN", 47, 79, 47},          {"DARK OLIVE GREEN", 79, 79, 47},
    {"DARK ORCHID", 153, 50, 204},       {"DARK SLATE BLUE", 107, 35, 142},
    {"DARK SLATE GREY", 47, 79, 79},     {"DARK TURQUOISE", 112, 147, 219},
    {"DIM GREY", 84, 84, 84},            {"FIREBRICK", 142, 35, 35},
    {"FOREST GREEN", 35, 142, 35},       {"GOLD", 204, 127, 50},
    {"GOLDENROD", 219, 219, 112},        {"GREY", 128, 128, 128},
    {"GREEN", 0, 255, 0},                {"GREEN YELLOW", 147, 219, 112},
    {"INDIAN RED", 79, 47, 47},          {"KHAKI", 159, 159, 95},
    {"LIGHT BLUE", 191, 216, 216},       {"LIGHT GREY", 192, 192, 192},
    {"LIGHT STEEL BLUE", 143, 143, 188}, {"LIME GREEN", 50, 204, 50},
    {"LIGHT MAGENTA", 255, 119, 255},    {"MAGENTA", 255, 0, 255},
    {"MAROON", 142, 35, 107},            {"MEDIUM AQUAMARINE", 50, 204, 153},
    {"MEDIUM GREY", 100, 100, 100},      {"MEDIUM BLUE", 50, 50, 204},
    {"MEDIUM FOREST GREEN", 107, 142, 35}, {"MEDIUM GOLDENROD", 234, 234, 173},
    {"MEDIUM ORCHID", 147, 112, 219},    {"MEDIUM SEA GREEN", 66, 111, 66},
    {"MEDIUM SLATE BLUE", 127, 0, 255},  {"MEDIUM SPRING GREEN", 127, 255, 0},
    {"MEDIUM TURQUOISE", 112, 219, 219}, {"MEDIUM VIOLET RED", 219, 112, 147},
    {"MIDNIGHT BLUE", 47, 47, 79},       {"NAVY", 35, 35, 142},
    {"ORANGE", 204, 50, 50},             {"ORANGE RED", 255, 0, 127},
    {"ORCHID", 219, 112, 219},           {"PALE GREEN", 143, 188, 143},
    {"PINK", 255, 192, 203},             {"PLUM", 234, 173, 234},
    {"PURPLE", 176, 0, 255},             {"RED", 255, 0, 0},
    {"SALMON", 111, 66, 66},             {"SEA GREEN", 35, 142, 107},
    {"SIENNA", 142, 107, 35},            {"SKY BLUE", 50, 153, 204},
    {"SLATE BLUE", 0, 127, 255},         {"SPRING GREEN", 0, 255, 127},
    {"STEEL BLUE", 35, 107, 142},        {"TAN", 219, 147, 112},
    {"THISTLE", 216, 191, 216},          {"TURQUOISE", 173, 234, 234},
    {"VIOLET", 79, 47, 79},              {"VIOLET RED", 204, 50, 153},
    {"WHEAT", 216, 216, 191},            {"WHITE", 255, 255, 255},
    {"YELLOW", 255, 255, 0},             {"YELLOW GREEN", 153, 204, 50},
};

std::string Upper(const std::string& text)
{
    std::string out;
    for (char c : text)
        out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

std::string Trim(const std::string& text)
{
    size_t from = 0;
    size_t to = text.size();
    while (from < to && std::isspace(static_cast<unsigned char>(text[from])))
        ++from;
    while (to > from && std::isspace(static_cast<unsigned char>(text[to - 1])))
        --to;
    return text.substr(from, to - from);
}

// "r, g, b" or "r, g, b, a" with components 0 to 255 (alpha: any number).
bool ReadComponents(const std::string& inner, bool alpha, CRGBColour& colour)
{
    long parts[3] = {0, 0, 0};
    const char* p = inner.c_str();
    for (int i = 0; i < 3; ++i)
    {
        while (*p == ' ')
            ++p;
        if (!std::isdigit(static_cast<unsigned char>(*p)))
            return false;
        char* end = nullptr;
        parts[i] = std::strtol(p, &end, 10);
        if (parts[i] > 255)
            return false;
        p = end;
        while (*p == ' ')
            ++p;
        if (i < 2 || alpha)
        {
            if (*p != ',')
                return false;
            ++p;
        }
    }
    if (alpha)
    {
        char* end = nullptr;
        std::strtod(p, &end);
        if (end == p)
            return false;
        p = end;
        while (*p == ' ')
            ++p;
    }
    if (*p)
        return false;
    colour = CRGBColour(static_cast<uint8_t>(parts[0]), static_cast<uint8_t>(parts[1]),
                        static_cast<uint8_t>(parts[2]));
    return true;
}
} // namespace

std::string ColourToText(const CRGBColour& colour)
{
    for (const NamedColour& c : kColours)
        if (c.r == colour.m_red && c.g == colour.m_green && c.b == colour.m_blue)
            return c.name;
    char buf[32];
    std::snprintf(buf, sizeof buf, "rgb(%u, %u, %u)", colour.m_red, colour.m_green, colour.m_blue);
    return buf;
}

bool ColourFromText(const std::string& text, CRGBColour& colour)
{
    const std::string t = Trim(text);
    if (t.empty())
        return false;
    const std::string upper = Upper(t);
    if (upper.size() == 7 && upper[0] == '#')
    {
        int v[6];
        for (int i = 0; i < 6; ++i)
            if ((v[i] = charclass::HexValue(static_cast<unsigned char>(upper[static_cast<size_t>(i) + 1]))) < 0)
                return false;
        colour = CRGBColour(static_cast<uint8_t>(v[0] * 16 + v[1]), static_cast<uint8_t>(v[2] * 16 + v[3]),
                            static_cast<uint8_t>(v[4] * 16 + v[5]));
        return true;
    }
    const bool alpha = upper.compare(0, 5, "RGBA(") == 0;
    if ((alpha || upper.compare(0, 4, "RGB(") == 0) && upper.back() == ')')
    {
        const size_t open = alpha ? 5 : 4;
        return ReadComponents(t.substr(open, t.size() - open - 1), alpha, colour);
    }
    std::string name = upper;
    for (size_t at = name.find("GRAY"); at != std::string::npos; at = name.find("GRAY", at))
        name.replace(at, 4, "GREY");
    for (const NamedColour& c : kColours)
        if (name == c.name)
        {
            colour = CRGBColour(c.r, c.g, c.b);
            return true;
        }
    return false;
}
