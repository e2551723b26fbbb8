// The notification-area icon: the level picture pixel by pixel, and on the test
// desktop the installed icon, its tooltip, its menu and the routing of its
// commands.

#include "ui/taskbaricon.h"

#include "logic/pollingtask.h"
#include "ui/guitest.h"
#include "ui/itrayhost.h"

#include <gtest/gtest.h>

#include <wx/bitmap.h>
#include <wx/display.h>
#include <wx/menu.h>
#include <wx/uiaction.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {
// One letter per pixel: . black, g grid, G green, Y yellow, R red, d grey and l
// light grey frame, ? anything else.
char Letter(const wxImage &im, int x, int y) {
  const unsigned r = im.GetRed(x, y), g = im.GetGreen(x, y),
                 b = im.GetBlue(x, y);
  struct Known {
    unsigned r, g, b;
    char c;
  };
  static const Known known[] = {{0, 0, 0, '.'},      {0, 128, 0, 'g'},
                                {0, 255, 0, 'G'},    {255, 255, 0, 'Y'},
                                {255, 0, 0, 'R'},    {127, 127, 127, 'd'},
                                {228, 228, 228, 'l'}};
  for (const Known &k : known)
    if (k.r == r && k.g == g && k.b == b)
      return k.c;
  return '?';
}

std::vector<std::string> Art(const wxImage &im) {
  std::vector<std::string> rows;
  for (int y = 0; y < im.GetHeight(); ++y) {
    std::string row;
    for (int x = 0; x < im.GetWidth(); ++x)
      row += Letter(im, x, y);
    rows.push_back(row);
  }
  return rows;
}

// Only what can be seen: transparent pixels as blanks.
std::vector<std::string> VisibleArt(const wxImage &im) {
  std::vector<std::string> rows = Art(im);
  for (int y = 0; y < im.GetHeight(); ++y)
    for (int x = 0; x < im.GetWidth(); ++x)
      if (im.GetAlpha(x, y) == wxIMAGE_ALPHA_TRANSPARENT)
        rows[y][x] = ' ';
  return rows;
}

const std::vector<std::string> kNoBar = {
    "ggdddddddddddldd", "g.d.g.g.g.g.glg.", "ggdgggggggggglgg",
    "g.d.g.g.g.g.glg.", "ggdgggggggggglgg", "g.d.g.g.g.g.glg.",
    "ggdgggggggggglgg", "g.d.g.g.g.g.glg.", "ggdgggggggggglgg",
    "g.d.g.g.g.g.glg.", "ggdgggggggggglgg", "g.d.g.g.g.g.glg.",
    "ggdgggggggggglgg", "g.d.g.g.g.g.glg.", "ggdgggggggggglgg",
    "g.llllllllllllll",
};

// A full bar with warning 66 and alarm 90: green up to p 62, yellow 68 to 87,
// red 93.
const std::vector<std::string> kFullBar = {
    "ggdddddddddddldd", "RRdRRRRRRRRRRlRR", "YYdYYYYYYYYYYlYY",
    "YYdYYYYYYYYYYlYY", "YYdYYYYYYYYYYlYY", "YYdYYYYYYYYYYlYY",
    "GGdGGGGGGGGGGlGG", "GGdGGGGGGGGGGlGG", "GGdGGGGGGGGGGlGG",
    "GGdGGGGGGGGGGlGG", "GGdGGGGGGGGGGlGG", "GGdGGGGGGGGGGlGG",
    "GGdGGGGGGGGGGlGG", "GGdGGGGGGGGGGlGG", "GGdGGGGGGGGGGlGG",
    "GGllllllllllllll",
};

std::vector<std::string> Visible(std::vector<std::string> rows) {
  for (std::string &row : rows)
    for (int x : {0, 1, 14, 15})
      row[x] = ' ';
  return rows;
}

// Pictures for a person to look at go to $VELMORA_UI_SHOTS when it is set.
void SaveForViewing(const wxImage &im, const std::string &name) {
  const char *dir = std::getenv("VELMORA_UI_SHOTS");
  if (dir && *dir) {
    EXPECT_TRUE(
        guitest::SaveScaledPng(im, 8, std::string(dir) + "/" + name + ".png"));
  }
}
} // namespace

TEST(TrayLevelImageTest, NoMaximumOrNoValueGivesGridAndFrameOnly) {
  EXPECT_EQ(Art(CTaskBarIcon::RenderLevelImage(0, 0, 66, 90)), kNoBar);
  EXPECT_EQ(Art(CTaskBarIcon::RenderLevelImage(0, 500, 66, 90)), kNoBar);
  EXPECT_EQ(Art(CTaskBarIcon::RenderLevelImage(1000, 0, 66, 90)), kNoBar);
  SaveForViewing(CTaskBarIcon::RenderLevelImage(0, 0, 66, 90), "tray-empty");
}

TEST(TrayLevelImageTest, FullBarColoursByZone) {
  const wxImage im = CTaskBarIcon::RenderLevelImage(16, 16, 66, 90);
  EXPECT_EQ(Art(im), kFullBar);
  SaveForViewing(im, "tray-full");
}

TEST(TrayLevelImageTest, ColumnsZeroOneFourteenFifteenAreTransparent) {
  const wxImage im = CTaskBarIcon::RenderLevelImage(16, 16, 66, 90);
  ASSERT_TRUE(im.HasAlpha());
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      EXPECT_EQ(im.GetAlpha(x, y), (x < 2 || x > 13) ? 0 : 255)
          << x << "," << y;
}

TEST(TrayLevelImageTest, FirstTwoRowsCannotBeSeen) {
  // one row lies at y = 16, below the picture; the second at y = 15, under the
  // frame
  EXPECT_EQ(Art(CTaskBarIcon::RenderLevelImage(1000, 1, 66, 90)), kNoBar);
  EXPECT_EQ(Art(CTaskBarIcon::RenderLevelImage(16, 1, 66, 90)), kNoBar);
  const wxImage two = CTaskBarIcon::RenderLevelImage(16, 2, 66, 90);
  EXPECT_EQ(VisibleArt(two), Visible(kNoBar));
  EXPECT_EQ(Art(two)[15],
            "GGllllllllllllll"); // drawn, but transparent or covered
  // the third row is the first one seen
  std::vector<std::string> three = kNoBar;
  three[14] = "GGdGGGGGGGGGGlGG";
  EXPECT_EQ(Art(CTaskBarIcon::RenderLevelImage(16, 3, 66, 90))[14], three[14]);
  EXPECT_EQ(VisibleArt(CTaskBarIcon::RenderLevelImage(16, 3, 66, 90))[13],
            Visible(kNoBar)[13]);
}

TEST(TrayLevelImageTest, RowsTruncatedFromTheShare) {
  // 16 * 1023 / 1024 = 15.98: fifteen rows, the top one (p 87) yellow, row 1
  // still grid
  const std::vector<std::string> art =
      Art(CTaskBarIcon::RenderLevelImage(1024, 1023, 66, 90));
  EXPECT_EQ(art[2], "YYdYYYYYYYYYYlYY");
  EXPECT_EQ(art[1], kNoBar[1]);
}

TEST(TrayLevelImageTest, ValueAboveTheMaximumFillsThePicture) {
  // rows past the top are cut off; the one at y = 0 lies under the frame
  EXPECT_EQ(VisibleArt(CTaskBarIcon::RenderLevelImage(1, 4000000000u, 66, 90)),
            Visible(kFullBar));
}

TEST(TrayLevelImageTest, RowColoursFollowTheLevels) {
  struct Case {
    unsigned warning, alarm;
    // colour of rows k = 2 .. 15 (y = 14 .. 1); p = 12, 18, 25, 31, 37, 43, 50,
    // 56, 62, 68, 75, 81, 87, 93
    std::string colours;
  };
  const Case cases[] = {
      {66, 90, "GGGGGGGGGYYYYR"},
      {0, 90,
       "YYYYYYYYYYYYYR"}, // at or above the warning level from the first row
      {66, 100, "GGGGGGGGGYYYYY"}, // alarm never reached
      {66, 66, "GGGGGGGGGRRRRR"},  // both at once: red
      {90, 50,
       "GGGGGGRRRRRRRR"}, // alarm below warning: red from the alarm level
      {101, 101, "GGGGGGGGGGGGGG"},
  };
  for (const Case &c : cases) {
    const std::vector<std::string> art =
        Art(CTaskBarIcon::RenderLevelImage(16, 16, c.warning, c.alarm));
    std::string got;
    for (int y = 14; y >= 1; --y)
      got += art[y][5];
    EXPECT_EQ(got, c.colours)
        << "warning " << c.warning << ", alarm " << c.alarm;
  }
}

namespace {
class CFakeTrayHost : public ITrayHost {
public:
  void ShowMainWindow() override { ++m_shown; }
  void CloseMainWindow() override { ++m_closed; }
  void RefreshNow() override { ++m_refreshed; }

  int m_shown = 0;
  int m_closed = 0;
  int m_refreshed = 0;
};

// Gives the tests the menu the framework would ask for.
class CTestTaskBarIcon : public CTaskBarIcon {
public:
  using CTaskBarIcon::CreatePopupMenu;
  using CTaskBarIcon::CTaskBarIcon;
};

CPollingTask LevelTask(unsigned maximum, unsigned value) {
  CPollingTask task(33, 33, nullptr, 0, 1);
  task.m_maximum = maximum;
  task.m_value = value;
  return task;
}

// Screen position of the centre of the pixels of that colour in the tray
// corner.
wxPoint CentreInTray(unsigned char r, unsigned char g, unsigned char b) {
  const wxImage im = guitest::TrayCorner();
  const wxRect screen = wxDisplay(0u).GetGeometry();
  long sx = 0, sy = 0, n = 0;
  for (int y = 0; y < im.GetHeight(); ++y)
    for (int x = 0; x < im.GetWidth(); ++x)
      if (im.GetRed(x, y) == r && im.GetGreen(x, y) == g &&
          im.GetBlue(x, y) == b) {
        sx += x;
        sy += y;
        ++n;
      }
  if (n == 0)
    return wxDefaultPosition;
  return wxPoint(screen.GetRight() + 1 - 300 + sx / n,
                 screen.GetTop() + sy / n);
}

class TrayIconTest : public CGuiTest {
protected:
  void SetUp() override {
    CGuiTest::SetUp();
    if (IsSkipped())
      return;
    if (!wxTaskBarIcon::IsAvailable())
      GTEST_SKIP() << "no notification area on this display";
  }
};
} // namespace

TEST_F(TrayIconTest, ShowLevelInstallsTheIconWithItsTooltip) {
  CFakeTrayHost host;
  CTestTaskBarIcon icon(&host);
  EXPECT_FALSE(icon.IsIconInstalled());
  CPollingTask task = LevelTask(1024, 1023);
  task.m_property.m_warnLevel = 50;
  task.m_property.m_alarmLevel = 80;
  icon.ShowLevel(task, "NAT: 99%");
  EXPECT_TRUE(icon.IsIconInstalled());
  EXPECT_EQ(icon.GetShownTooltip(), "NAT: 99%");
  ASSERT_TRUE(icon.GetShownIcon().IsOk());
  EXPECT_EQ(icon.GetShownIcon().GetWidth(), 16);
  EXPECT_EQ(icon.GetShownIcon().GetHeight(), 16);
  // the icon is the task's picture: its maximum, value and levels
  wxBitmap bitmap;
  bitmap.CopyFromIcon(icon.GetShownIcon());
  EXPECT_EQ(VisibleArt(bitmap.ConvertToImage()),
            VisibleArt(CTaskBarIcon::RenderLevelImage(1024, 1023, 50, 80)));

  icon.ShowLevel(CPollingTask(), "");
  EXPECT_EQ(icon.GetShownTooltip(), "");
  bitmap.CopyFromIcon(icon.GetShownIcon());
  EXPECT_EQ(VisibleArt(bitmap.ConvertToImage()), Visible(kNoBar));
}

TEST_F(TrayIconTest, IconAppearsInTheTrayAndGoesWithTheObject) {
  CFakeTrayHost host;
  auto *icon = new CTaskBarIcon(&host);
  icon->ShowLevel(LevelTask(16, 16), "full");
  // the tray scales the picture: look for the bar's pure colours
  EXPECT_TRUE(guitest::WaitFor([] {
    return guitest::CountInTray(255, 255, 0) > 20 &&
           guitest::CountInTray(0, 255, 0) > 20;
  }));
  delete icon;
  EXPECT_TRUE(guitest::WaitFor([] {
    return guitest::CountInTray(255, 255, 0) == 0 &&
           guitest::CountInTray(0, 255, 0) == 0;
  }));
}

TEST_F(TrayIconTest, RealDoubleClickShowsTheMainWindow) {
  CFakeTrayHost host;
  CTaskBarIcon icon(&host);
  icon.ShowLevel(LevelTask(16, 16), "full");
  ASSERT_TRUE(
      guitest::WaitFor([] { return guitest::CountInTray(0, 255, 0) > 20; }));
  const wxPoint where = CentreInTray(0, 255, 0);
  wxUIActionSimulator sim;
  sim.MouseMove(where);
  guitest::ProcessEvents();
  sim.MouseDblClick();
  EXPECT_TRUE(guitest::WaitFor([&] { return host.m_shown >= 1; }));
  EXPECT_EQ(host.m_closed, 0);
  EXPECT_EQ(host.m_refreshed, 0);
}

TEST_F(TrayIconTest, MenuHasShowCloseAndRefreshNow) {
  CTestTaskBarIcon icon(nullptr);
  std::unique_ptr<wxMenu> menu(icon.CreatePopupMenu());
  ASSERT_TRUE(menu);
  ASSERT_EQ(menu->GetMenuItemCount(), 4u);
  const wxMenuItemList &items = menu->GetMenuItems();
  struct Item {
    int id;
    const char *label;
    const char *help;
  };
  const Item expected[] = {{10001, "Show", ""},
                           {10000, "Close", ""},
                           {wxID_SEPARATOR, "", ""},
                           {5123, "Refresh Now", "Refresh Now"}};
  int i = 0;
  for (const wxMenuItem *item : items) {
    EXPECT_EQ(item->GetId(), expected[i].id) << i;
    EXPECT_EQ(item->GetItemLabelText(), expected[i].label) << i;
    EXPECT_EQ(item->GetHelp(), expected[i].help) << i;
    EXPECT_EQ(item->IsSeparator(), expected[i].id == wxID_SEPARATOR) << i;
    ++i;
  }
  EXPECT_EQ(wxID_REFRESH, 5123);
}

TEST_F(TrayIconTest, CommandsReachTheHost) {
  struct Case {
    int id;
    int shown, closed, refreshed;
  };
  const Case cases[] = {
      {CTaskBarIcon::ID_TRAY_SHOW, 1, 0, 0},
      {CTaskBarIcon::ID_TRAY_CLOSE, 0, 1, 0},
      {wxID_REFRESH, 0, 0, 1},
      {wxID_ABOUT, 0, 0, 0}, // not the icon's
  };
  for (const Case &c : cases) {
    CFakeTrayHost host;
    CTaskBarIcon icon(&host);
    wxCommandEvent event(wxEVT_MENU, c.id);
    event.SetEventObject(&icon);
    icon.ProcessEvent(event);
    EXPECT_EQ(host.m_shown, c.shown) << c.id;
    EXPECT_EQ(host.m_closed, c.closed) << c.id;
    EXPECT_EQ(host.m_refreshed, c.refreshed) << c.id;
  }

  CFakeTrayHost host;
  CTaskBarIcon icon(&host);
  wxTaskBarIconEvent dclick(wxEVT_TASKBAR_LEFT_DCLICK, &icon);
  icon.ProcessEvent(dclick);
  EXPECT_EQ(host.m_shown, 1);
  EXPECT_EQ(host.m_closed + host.m_refreshed, 0);
}

TEST_F(TrayIconTest, WithoutHostCommandsDoNothing) {
  CTaskBarIcon icon(nullptr);
  for (int id : {int(CTaskBarIcon::ID_TRAY_SHOW),
                 int(CTaskBarIcon::ID_TRAY_CLOSE), int(wxID_REFRESH)}) {
    wxCommandEvent event(wxEVT_MENU, id);
    icon.ProcessEvent(event);
  }
  wxTaskBarIconEvent dclick(wxEVT_TASKBAR_LEFT_DCLICK, &icon);
  icon.ProcessEvent(dclick);
  SUCCEED();
}

namespace {
// A main window that, closing, deletes the icon: the logic's tray icon goes
// with the frame.
class CDeletingHost : public CFakeTrayHost {
public:
  void CloseMainWindow() override {
    CFakeTrayHost::CloseMainWindow();
    delete m_icon;
    m_icon = nullptr;
  }
  CTaskBarIcon *m_icon = nullptr;
};
} // namespace

TEST_F(TrayIconTest, HostMayDeleteTheIconFromItsCommand) {
  CDeletingHost host;
  host.m_icon = new CTaskBarIcon(&host);
  host.m_icon->ShowLevel(LevelTask(10, 5), "half");
  wxCommandEvent event(wxEVT_MENU, CTaskBarIcon::ID_TRAY_CLOSE);
  host.m_icon->ProcessEvent(event);
  EXPECT_EQ(host.m_closed, 1);
  EXPECT_EQ(host.m_icon, nullptr);
  guitest::ProcessEvents();
}
