/*
 * Paints a resource level into a small image and installs it as the tray icon with a tooltip.
 * ShowLevel takes the numbers from a polling task, has RenderLevelImage draw them and keeps copies
 * of the icon and tooltip. Double clicks and the menu entries are forwarded to the host; without a
 * host they do nothing.
 */
#include "ui/taskbaricon.h"

#include "logic/pollingtask.h"
#include "ui/itrayhost.h"

#include <wx/bitmap.h>
#include <wx/intl.h>
#include <wx/menu.h>

namespace
{
const int kSize = 16;

struct Rgb
{
    unsigned char r, g, b;
};
const Rgb kGrid = {0, 128, 0};
const Rgb kGreen = {0, 255, 0};
const Rgb kYellow = {255, 255, 0};
const Rgb kRed = {255, 0, 0};
const Rgb kFrameDark = {127, 127, 127};
const Rgb kFrameLight = {228, 228, 228};

void Plot(wxImage& image, int x, int y, Rgb c)
{
    // Clipping here lets callers draw past the edge, as the lowest level row at y = 16 does.
    if (x >= 0 && x < kSize && y >= 0 && y < kSize)
        image.SetRGB(x, y, c.r, c.g, c.b);
}

// Lines as the device context draws them: 1 pixel wide, the end point left out.
void HLine(wxImage& image, int x0, int x1, int y, Rgb c)
{
    for (int x = x0; x < x1; ++x)
        Plot(image, x, y, c);
}

void VLine(wxImage& image, int x, int y0, int y1, Rgb c)
{
    for (int y = y0; y < y1; ++y)
        Plot(image, x, y, c);
}
} // namespace

wxBEGIN_EVENT_TABLE(CTaskBarIcon, wxTaskBarIcon)
    EVT_TASKBAR_LEFT_DCLICK(CTaskBarIcon::OnDoubleClick)
    EVT_MENU(CTaskBarIcon::ID_TRAY_CLOSE, CTaskBarIcon::OnClose)
    EVT_MENU(CTaskBarIcon::ID_TRAY_SHOW, CTaskBarIcon::OnShow)
    EVT_MENU(wxID_REFRESH, CTaskBarIcon::OnRefresh)
wxEND_EVENT_TABLE()

CTaskBarIcon::CTaskBarIcon(ITrayHost* host) : m_host(host)
{
}

CTaskBarIcon::~CTaskBarIcon()
{
    if (IsIconInstalled())
        RemoveIcon();
}

wxImage CTaskBarIcon::RenderLevelImage(unsigned maximum, unsigned value, unsigned warning, unsigned alarm)
{
    wxImage image(kSize, kSize); // black
    image.InitAlpha();
    // The two columns on each side are transparent: what is drawn there later sets colours but
    // stays invisible.
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            image.SetAlpha(x, y, (x < 2 || x >= 14) ? wxIMAGE_ALPHA_TRANSPARENT : wxIMAGE_ALPHA_OPAQUE);

    for (int x = 0; x < kSize - 1; x += 2)
        VLine(image, x, 0, kSize, kGrid);
    for (int y = 0; y < kSize - 1; y += 2)
        HLine(image, 0, kSize, y, kGrid);

    if (maximum != 0 && value != 0)
    {
        // The double factor keeps a large value from overflowing an unsigned product. Half of the
        // maximum gives a share of 8, hence rows from y = 16 up to y = 9, the first of them
        // clipped.
        const double share = 16.0 * value / maximum;
        // rows above the picture draw nothing: stop there
        int rows = share >= kSize + 1 ? kSize + 1 : static_cast<int>(share);
        if (rows < 1)
            rows = 1;
        Rgb pen = kGreen;
        unsigned counter = 0;
        for (int k = 0; k < rows; ++k)
        {
            // The percentage of row k is k * 100 / 16, rounded down. With levels 66 and 90, row 11
            // (68) is the first yellow one and row 15 (93) the first red one.
            const unsigned p = counter / 16;
            if (p >= warning)
                pen = p < alarm ? kYellow : kRed;
            else if (p >= alarm)
                pen = kRed;
            // the first row lies at y = 16, just below the picture
            HLine(image, 0, kSize, kSize - k, pen);
            counter += 100;
        }
    }

    // The frame comes last and so covers the level at the edges; its light lines follow the dark
    // ones and win at the shared corners.
    HLine(image, 2, kSize, 0, kFrameDark);
    VLine(image, 2, 0, kSize, kFrameDark);
    HLine(image, 2, kSize, 15, kFrameLight);
    VLine(image, 13, 0, kSize, kFrameLight);
    return image;
}

void CTaskBarIcon::ShowLevel(const CPollingTask& task, const wxString& tooltip)
{
    const wxImage image =
        RenderLevelImage(task.m_maximum, task.m_value, task.m_property.m_warnLevel, task.m_property.m_alarmLevel);
    wxIcon icon;
    icon.CopyFromBitmap(wxBitmap(image));
    m_icon = icon;
    m_tooltip = tooltip;
    SetIcon(m_icon, m_tooltip);
}

wxMenu* CTaskBarIcon::CreatePopupMenu()
{
    // wxTaskBarIcon deletes the menu after showing it, so each call has to build a new one.
    wxMenu* menu = new wxMenu;
    menu->Append(ID_TRAY_SHOW, _("Show"));
    menu->Append(ID_TRAY_CLOSE, _("Close"));
    menu->AppendSeparator();
    menu->Append(wxID_REFRESH, _("Refresh Now"), _("Refresh Now"));
    return menu;
}

// The handlers touch nothing after the host's call: the host may delete this icon.
void CTaskBarIcon::OnDoubleClick(wxTaskBarIconEvent&)
{
    if (m_host)
        m_host->ShowMainWindow();
}

void CTaskBarIcon::OnShow(wxCommandEvent&)
{
    if (m_host)
        m_host->ShowMainWindow();
}

void CTaskBarIcon::OnClose(wxCommandEvent&)
{
    if (m_host)
        m_host->CloseMainWindow();
}

void CTaskBarIcon::OnRefresh(wxCommandEvent&)
{
    if (m_host)
        m_host->RefreshNow();
}
