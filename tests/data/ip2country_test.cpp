// The generated country-table folder as the program loads it from beside the executable
// in the build folder: every flag an 18 x 12 icon with a transparent border, the blank
// flag, the range file's lines in the table's format.

#include "peers/testutil.h"
#include "peers/wxtestenvironment.h"

#include <gtest/gtest.h>

#include <wx/dir.h>
#include <wx/image.h>
#include <wx/imagbmp.h>
#include <wx/imagpng.h>

#include <algorithm>
#include <fstream>
#include <string>

namespace
{
class GeneratedFolder : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!VELMORA_HAVE_IP2COUNTRY)
            GTEST_SKIP() << "the build has no country table (see the cmake warning)";
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
            wxImage::AddHandler(new wxPNGHandler);
        if (!wxImage::FindHandler(wxBITMAP_TYPE_ICO))
            wxImage::AddHandler(new wxICOHandler);
    }
    static wxString Folder() { return wxString(VELMORA_BUILD_DIR) + "/ip2country/"; }
};

bool IsTransparent(const wxImage& image, int x, int y)
{
    if (image.HasAlpha())
        return image.GetAlpha(x, y) == 0;
    return image.HasMask() && image.GetRed(x, y) == image.GetMaskRed() &&
           image.GetGreen(x, y) == image.GetMaskGreen() && image.GetBlue(x, y) == image.GetMaskBlue();
}

TEST_F(GeneratedFolder, EveryFlagIsAnIconOf18By12WithATransparentBorder)
{
    wxDir dir(Folder());
    ASSERT_TRUE(dir.IsOpened());
    int count = 0;
    wxString file;
    for (bool more = dir.GetFirst(&file, "*.ico", wxDIR_FILES); more; more = dir.GetNext(&file), ++count)
    {
        ASSERT_EQ(file.length(), 6u) << file;
        wxImage image;
        ASSERT_TRUE(image.LoadFile(Folder() + file, wxBITMAP_TYPE_ICO)) << file;
        ASSERT_EQ(image.GetWidth(), 18) << file;
        ASSERT_EQ(image.GetHeight(), 12) << file;
        // the 16 x 11 pictures sit one pixel in from the left, on the top edge
        for (int y = 0; y < 12; ++y)
        {
            EXPECT_TRUE(IsTransparent(image, 0, y)) << file << " y " << y;
            EXPECT_TRUE(IsTransparent(image, 17, y)) << file << " y " << y;
        }
        EXPECT_FALSE(IsTransparent(image, 9, 5)) << file;
    }
    EXPECT_GT(count, 200);
}

// Each flag holds the pixels of its famfamfam picture, centred (the border goes to the
// right and bottom when it is odd).
TEST_F(GeneratedFolder, FlagsHoldTheirSourcePicturesCentred)
{
    const wxString source = "/usr/share/flags/countries/16x11/";
    int compared = 0;
    for (const char* code : {"jp", "de", "fr", "us", "br", "ch", "np", "me"})
    {
        wxImage flag, picture;
        ASSERT_TRUE(flag.LoadFile(Folder() + code + ".ico", wxBITMAP_TYPE_ICO)) << code;
        ASSERT_TRUE(picture.LoadFile(source + code + ".png", wxBITMAP_TYPE_PNG)) << code;
        const int dx = (18 - picture.GetWidth()) / 2, dy = (12 - picture.GetHeight()) / 2;
        for (int y = 0; y < picture.GetHeight(); ++y)
            for (int x = 0; x < picture.GetWidth(); ++x)
            {
                if (picture.HasAlpha() && picture.GetAlpha(x, y) < 128)
                {
                    EXPECT_TRUE(IsTransparent(flag, x + dx, y + dy)) << code << " " << x << "," << y;
                    continue;
                }
                ASSERT_FALSE(IsTransparent(flag, x + dx, y + dy)) << code << " " << x << "," << y;
                ASSERT_EQ(flag.GetRed(x + dx, y + dy), picture.GetRed(x, y)) << code << " " << x << "," << y;
                ASSERT_EQ(flag.GetGreen(x + dx, y + dy), picture.GetGreen(x, y)) << code << " " << x << "," << y;
                ASSERT_EQ(flag.GetBlue(x + dx, y + dy), picture.GetBlue(x, y)) << code << " " << x << "," << y;
                ++compared;
            }
    }
    EXPECT_GT(compared, 1000);
}

TEST_F(GeneratedFolder, TheBlankFlagIsTransparent)
{
    wxImage image;
    ASSERT_TRUE(image.LoadFile(Folder() + "empty.png", wxBITMAP_TYPE_PNG));
    EXPECT_EQ(image.GetWidth(), 18);
    EXPECT_EQ(image.GetHeight(), 12);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 18; ++x)
            ASSERT_TRUE(IsTransparent(image, x, y)) << x << "," << y;
}

TEST_F(GeneratedFolder, RangeLinesHaveFiveQuotedFieldsAndNoCommaInTheName)
{
    std::ifstream in((Folder() + "ip-to-country.csv").ToStdString(), std::ios::binary);
    ASSERT_TRUE(in);
    size_t lines = 0;
    for (std::string line; std::getline(in, line); ++lines)
    {
        ASSERT_LE(line.size(), 254u) << line;
        ASSERT_EQ(std::count(line.begin(), line.end(), ','), 4) << line;
        ASSERT_EQ(std::count(line.begin(), line.end(), '"'), 10) << line;
        ASSERT_EQ(line.front(), '"') << line;
        ASSERT_EQ(line.back(), '"') << line;
    }
    EXPECT_GT(lines, 100000u);
    const std::string readme = testutil::ReadFile((Folder() + "README").ToStdString());
    EXPECT_NE(readme.find("CC BY 4.0"), std::string::npos);
}
} // namespace
