// The pictures of the images folder, as the program loads them from beside the
// executable in the build folder.

#include "peers/wxtestenvironment.h"

#include <gtest/gtest.h>

#include <wx/image.h>
#include <wx/imagbmp.h>
#include <wx/imagpng.h>

#include <algorithm>
#include <string>

namespace {

wxString ImagesDir()
{
    return wxString(VELMORA_BUILD_DIR) + "/images/";
}

void AddHandlers()
{
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    if (!wxImage::FindHandler(wxBITMAP_TYPE_ICO))
        wxImage::AddHandler(new wxICOHandler);
}

struct Picture
{
    const char* file;
    int width;
    int height;
};

// A test name made of the file name.
std::string FileTestName(const char* file)
{
    std::string name = file;
    for (char& c : name)
        if (!isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

class PngPicture : public testing::TestWithParam<Picture>
{
protected:
    static void SetUpTestSuite() { AddHandlers(); }
};

TEST_P(PngPicture, LoadsWithItsSizeAndTransparency)
{
    const Picture& p = GetParam();
    wxImage image;
    ASSERT_TRUE(image.LoadFile(ImagesDir() + p.file, wxBITMAP_TYPE_PNG)) << p.file;
    EXPECT_EQ(image.GetWidth(), p.width) << p.file;
    EXPECT_EQ(image.GetHeight(), p.height) << p.file;
    if (std::string(p.file) != "wizard.png")
    {
        // list and tool pictures are drawn over the control's own background
        ASSERT_TRUE(image.HasAlpha()) << p.file;
        EXPECT_EQ(image.GetAlpha(0, 0), 0) << p.file;
    }
}

const Picture kPngPictures[] = {
    // toolbar
    {"toolbar_save.png", 24, 24}, {"toolbar_refresh.png", 24, 24}, {"toolbar_clear.png", 24, 24},
    {"toolbar_advanced.png", 24, 24}, {"toolbar_p2p.png", 24, 24}, {"toolbar_web.png", 24, 24},
    {"toolbar_custom.png", 24, 24}, {"toolbar_restart.png", 24, 24},
    // window icon when the ICO file does not load
    {"app_icon.png", 48, 48},
    // lists and pages
    {"perfomance_error.png", 16, 16}, {"blacklist.png", 16, 16}, {"whitelist.png", 16, 16},
    {"spy_access.png", 16, 16}, {"red_led.png", 16, 16}, {"yellow_led.png", 16, 16},
    {"green_led.png", 16, 16}, {"emergency.png", 16, 16}, {"alert.png", 16, 16},
    {"critical.png", 16, 16}, {"error.png", 16, 16}, {"warning.png", 16, 16},
    {"notice.png", 16, 16}, {"informational.png", 16, 16}, {"debug.png", 16, 16},
    {"wf_00.png", 16, 16}, {"wf_00_24.png", 16, 16}, {"wf_25_49.png", 16, 16},
    {"wf_50_74.png", 16, 16}, {"wf_75_100.png", 16, 16},
    // connection wizard
    {"wizard.png", 140, 300},
};
INSTANTIATE_TEST_SUITE_P(Images, PngPicture, testing::ValuesIn(kPngPictures),
                         [](const testing::TestParamInfo<Picture>& param) { return FileTestName(param.param.file); });

class OptionsPageIcon : public testing::TestWithParam<const char*>
{
protected:
    static void SetUpTestSuite() { AddHandlers(); }
};

// The options dialog takes image 5 of every file, 9 of the memory and CPU ones, at 24 x 24.
TEST_P(OptionsPageIcon, HoldsTenImagesWith24PixelsAtFiveAndNine)
{
    const wxString path = ImagesDir() + GetParam();
    EXPECT_GE(wxImage::GetImageCount(path, wxBITMAP_TYPE_ICO), 10) << GetParam();
    for (int index : {5, 9})
    {
        wxImage image;
        ASSERT_TRUE(image.LoadFile(path, wxBITMAP_TYPE_ICO, index)) << GetParam() << " image " << index;
        EXPECT_EQ(image.GetWidth(), 24) << GetParam() << " image " << index;
        EXPECT_EQ(image.GetHeight(), 24) << GetParam() << " image " << index;
        ASSERT_TRUE(image.HasAlpha()) << GetParam();
        EXPECT_EQ(image.GetAlpha(0, 0), 0) << GetParam();
    }
}

const char* const kOptionsIcons[] = {
    "general_options.ico", "nat_options.ico", "mem_options.ico", "route_options.ico",
    "cpu_options.ico", "syslog_options.ico", "notify_options.ico", "sched_options.ico",
    "log_options.ico", "options_pfrwrd.ico",
};
INSTANTIATE_TEST_SUITE_P(Images, OptionsPageIcon, testing::ValuesIn(kOptionsIcons),
                         [](const testing::TestParamInfo<const char*>& param) { return FileTestName(param.param); });

TEST(AppIcon, IcoFileLoadsItsSmallAndLargePictures)
{
    AddHandlers();
    const wxString path = ImagesDir() + "app_icon.ico";
    const int count = wxImage::GetImageCount(path, wxBITMAP_TYPE_ICO);
    ASSERT_GE(count, 2);
    int smallest = 1000, largest = 0;
    for (int i = 0; i < count; ++i)
    {
        wxImage image;
        ASSERT_TRUE(image.LoadFile(path, wxBITMAP_TYPE_ICO, i)) << i;
        EXPECT_EQ(image.GetWidth(), image.GetHeight()) << i;
        smallest = std::min(smallest, image.GetWidth());
        largest = std::max(largest, image.GetWidth());
    }
    EXPECT_EQ(smallest, 16);
    EXPECT_GE(largest, 48);
}

} // namespace
