// The country flags as a list window's row pictures: every picture fitted to 18 x 12
// before it goes into the image list, codes mapped to the index the list gave, and the
// generated folder of the build loaded through the country table.

#include "ui/flagimagelist.h"

#include "core/ip2countrydb.h"
#include "peers/testutil.h"
#include "ui/guitest.h"

#include <gtest/gtest.h>

#include <wx/bitmap.h>

#include <arpa/inet.h>

#include <string>

namespace
{
// Alpha decides first and a mask colour counts when there is no alpha. With alpha, a value of 0 is
// transparent, so a half-opaque edge pixel counts as opaque. A picture with neither is opaque
// throughout.
bool IsTransparent(const wxImage& image, int x, int y)
{
    if (image.HasAlpha())
        return image.GetAlpha(x, y) == 0;
    return image.HasMask() && image.GetRed(x, y) == image.GetMaskRed() &&
           image.GetGreen(x, y) == image.GetMaskGreen() && image.GetBlue(x, y) == image.GetMaskBlue();
}

wxImage Solid(int w, int h, unsigned char r, unsigned char g, unsigned char b)
{
    wxImage image(w, h);
    image.SetRGB(wxRect(0, 0, w, h), r, g, b);
    return image;
}

// The rectangle of opaque pixels.
wxRect Opaque(const wxImage& image)
{
    // Starts empty and grows by one pixel at a time, so the result is a bounding box: a
    // transparent hole inside it does not show. A picture without opaque pixels gives the default
    // wxRect, which the blank flag is compared with.
    wxRect box;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            if (!IsTransparent(image, x, y))
                box = box.IsEmpty() ? wxRect(x, y, 1, 1) : box.Union(wxRect(x, y, 1, 1));
    return box;
}

uint32_t HostOrder(const char* dotted)
{
    in_addr a{};
    inet_pton(AF_INET, dotted, &a);
    return ntohl(a.s_addr);
}
} // namespace

TEST(FitFlag, PicturesBecome18By12CentredOnATransparentGround)
{
    struct Case
    {
        const char* what;
        wxSize size;
        wxRect opaque;
    };
    // Small pictures keep their size and are centred with the fraction dropped: 16 x 11 starts at
    // (18-16)/2 = 1 and (12-11)/2 = 0. Larger ones shrink in proportion: 40 x 10 is scaled by
    // 18/40 to 18 x 4.5, taken as 5 high, at (12-5)/2 = 3. The 10 x 30 one becomes 4 x 12 at x =
    // 7.
    const Case cases[] = {
        {"famfamfam's 16 x 11", wxSize(16, 11), wxRect(1, 0, 16, 11)},
        {"already 18 x 12", wxSize(18, 12), wxRect(0, 0, 18, 12)},
        {"narrow 11 x 11", wxSize(11, 11), wxRect(3, 0, 11, 11)},
        {"twice the size", wxSize(36, 24), wxRect(0, 0, 18, 12)},
        {"wide 40 x 10", wxSize(40, 10), wxRect(0, 3, 18, 5)},
        {"tall 10 x 30", wxSize(10, 30), wxRect(7, 0, 4, 12)},
    };
    for (const Case& c : cases)
    {
        const wxImage fitted = CFlagImageList::FitFlag(Solid(c.size.x, c.size.y, 200, 10, 10));
        // Stops the test on a wrong size, because the pixel reads below use fixed positions inside
        // 18 x 12.
        ASSERT_EQ(fitted.GetSize(), wxSize(18, 12)) << c.what;
        EXPECT_EQ(Opaque(fitted), c.opaque) << c.what;
        EXPECT_EQ(fitted.GetRed(c.opaque.x, c.opaque.y), 200) << c.what;
    }
}

TEST(FitFlag, MaskedAndTransparentPixelsStayTransparent)
{
    wxImage masked = Solid(16, 11, 10, 200, 10);
    // The four left columns get the mask colour, leaving 12 opaque ones. With the centring offset
    // of 1 they start at x = 1 + 4 = 5.
    masked.SetRGB(wxRect(0, 0, 4, 11), 255, 0, 255);
    masked.SetMaskColour(255, 0, 255);
    const wxImage a = CFlagImageList::FitFlag(masked);
    EXPECT_EQ(Opaque(a), wxRect(5, 0, 12, 11));

    wxImage alpha = Solid(9, 11, 10, 10, 200);
    alpha.InitAlpha();
    // One transparent corner pixel, which centring moves from (0, 0) to ((18-9)/2, 0) = (4, 0).
    // The box still begins there, since the rest of that row and column is opaque.
    alpha.SetAlpha(0, 0, 0);
    const wxImage b = CFlagImageList::FitFlag(alpha);
    EXPECT_TRUE(IsTransparent(b, 4, 0));
    EXPECT_FALSE(IsTransparent(b, 5, 0));
    EXPECT_EQ(Opaque(b), wxRect(4, 0, 9, 11));
}

class FlagImageListTest : public CGuiTest
{
protected:
    void SetUp() override
    {
        CGuiTest::SetUp();
        // A skip in the base SetUp returns only from that function. Leaving m_dir empty here tells
        // TearDown, which still runs, that there is no folder to remove.
        if (IsSkipped())
            return;
        m_dir = testutil::MakeTempDir("flags") + "/";
    }
    void TearDown() override
    {
        if (!m_dir.empty())
            testutil::RemoveTree(m_dir);
        CGuiTest::TearDown();
    }
    std::string m_dir;
};

TEST_F(FlagImageListTest, EveryAddedPictureIs18By12AndGetsTheNextIndex)
{
    CFlagImageList flags;
    ASSERT_TRUE(Solid(16, 11, 0, 0, 200).SaveFile(m_dir + "fr.ico", wxBITMAP_TYPE_ICO));
    ASSERT_TRUE(Solid(32, 32, 0, 200, 0).SaveFile(m_dir + "big.ico", wxBITMAP_TYPE_ICO));
    ASSERT_TRUE(Solid(18, 12, 200, 0, 0).SaveFile(m_dir + "exact.png", wxBITMAP_TYPE_PNG));
    testutil::WriteFile(m_dir + "broken.ico", "not a picture");

    // A file that fails to load gives -1 and takes no place in the list, so fr.ico gets 1 although
    // two failures lie between it and exact.png.
    EXPECT_EQ(flags.AddFlag(m_dir + "exact.png"), 0);
    EXPECT_EQ(flags.AddFlag(m_dir + "broken.ico"), -1);
    EXPECT_EQ(flags.AddFlag(m_dir + "missing.ico"), -1);
    EXPECT_EQ(flags.AddFlag(m_dir + "fr.ico"), 1);
    EXPECT_EQ(flags.AddFlag(m_dir + "big.ico"), 2);
    wxImageList* list = flags.GetImageList();
    ASSERT_EQ(list->GetImageCount(), 3);
    for (int i = 0; i < 3; ++i)
    {
        const wxBitmap bitmap = list->GetBitmap(i);
        ASSERT_TRUE(bitmap.IsOk()) << i;
        EXPECT_EQ(bitmap.GetWidth(), 18) << i;
        EXPECT_EQ(bitmap.GetHeight(), 12) << i;
    }
    // The 16 x 11 picture sits at x 1 to 16 and y 0 to 10. Column 0 and row 11 are therefore
    // margin, while (8, 5) lies inside the flag.
    const wxImage fr = list->GetBitmap(1).ConvertToImage();
    EXPECT_TRUE(IsTransparent(fr, 0, 5));
    EXPECT_TRUE(IsTransparent(fr, 8, 11));
    EXPECT_FALSE(IsTransparent(fr, 8, 5));
    // the icon writer rounds the colour a little
    EXPECT_GT(fr.GetBlue(8, 5), 150);
    EXPECT_LT(fr.GetRed(8, 5), 50);
}

TEST_F(FlagImageListTest, TheGeneratedFolderFillsTheListThroughTheCountryTable)
{
    if (!VELMORA_HAVE_IP2COUNTRY)
        GTEST_SKIP() << "the build has no country table (see the cmake warning)";
    // Declared before the table that fills it, so that the list is destroyed after the table.
    CFlagImageList flags;
    CIP2CountryDB db(wxString(VELMORA_BUILD_DIR) + "/ip2country/", flags);
    wxImageList* list = flags.GetImageList();
    ASSERT_GT(db.GetFlagCount(), 200u);
    EXPECT_EQ(static_cast<size_t>(list->GetImageCount()), db.GetFlagCount() + 1);
    // the blank flag first
    const wxImage blank = list->GetBitmap(0).ConvertToImage();
    EXPECT_EQ(Opaque(blank), wxRect());

    const int us = db.GetImageIndex(HostOrder("8.8.8.8"));
    // 0 is the blank flag and -1 means no country, so a real flag has to be above 0.
    ASSERT_GT(us, 0);
    EXPECT_EQ(us, db.GetFlagIndex(CIP2CountryDB::PackCountryCode("US")));
    EXPECT_EQ(db.GetCountryName(HostOrder("8.8.8.8")), "United states");
    wxImage expected;
    ASSERT_TRUE(expected.LoadFile(wxString(VELMORA_BUILD_DIR) + "/ip2country/us.ico", wxBITMAP_TYPE_ICO));
    const wxImage shown = list->GetBitmap(us).ConvertToImage();
    ASSERT_EQ(shown.GetSize(), wxSize(18, 12));
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 18; ++x)
        {
            ASSERT_EQ(IsTransparent(shown, x, y), IsTransparent(expected, x, y)) << x << "," << y;
            if (!IsTransparent(shown, x, y))
            {
                ASSERT_EQ(shown.GetRed(x, y), expected.GetRed(x, y)) << x << "," << y;
            }
        }
    EXPECT_EQ(db.GetImageIndex(HostOrder("192.168.1.1")), -1);
}
