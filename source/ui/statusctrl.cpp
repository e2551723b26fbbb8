/*
 * Draws a vertical LED bar with a percentage under it. The setters only store state and call
 * Refresh; the drawing follows in OnPaint, which hands the client size to Render. A raw value is
 * turned into a percentage of the stored maximum when it arrives, so the maximum has to be set
 * before the value that belongs to it. Right clicks are passed on to a menu host.
 */
#include "ui/statusctrl.h"

#include "ui/graphmath.h"
#include "ui/istatusmenuhost.h"

#include <wx/app.h>
#include <wx/dcbuffer.h>
#include <wx/image.h>
#include <wx/intl.h>

#include <algorithm>

namespace
{
const wxColour kRed(255, 0, 0);
const wxColour kYellow(255, 255, 0);
const wxColour kGreen(0, 255, 0);
const wxColour kDark(0, 128, 0);
// two columns of 16 x 2 segments, one pixel apart; the text strip under them
const int kColumns = 33;
const int kSegment = 16;
const int kStrip = 25;
} // namespace

CStatusCtrl::CStatusCtrl(wxWindow* parent, const wxPoint& position, const wxSize& size)
    : wxPanel(parent, wxID_ANY, position, size, wxSUNKEN_BORDER | wxTAB_TRAVERSAL, wxS("panel")),
      m_font(8, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL)
{
    // wxAutoBufferedPaintDC needs this style. The background is not erased beforehand, so Render
    // has to cover the whole area itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // a dark segment: 16 dark green points on black, alternately in its upper and lower
    // line; blitted whole, as points one by one cost too much on a tall bar
    wxImage dark(kSegment, 2);
    dark.SetRGB(wxRect(0, 0, kSegment, 2), 0, 0, 0);
    for (int k = 0; k < kSegment; ++k)
        dark.SetRGB(k, k % 2, kDark.Red(), kDark.Green(), kDark.Blue());
    m_darkSegment = wxBitmap(dark);
    Bind(wxEVT_PAINT, &CStatusCtrl::OnPaint, this);
    Bind(wxEVT_SIZE, &CStatusCtrl::OnSize, this);
    Bind(wxEVT_RIGHT_DOWN, &CStatusCtrl::OnRightDown, this);
}

void CStatusCtrl::SetPercent(uint8_t percent)
{
    m_value = std::min<uint8_t>(percent, 100);
    Refresh();
}

void CStatusCtrl::OnMaximum(unsigned maximum)
{
    // The percentage already stored is not recomputed; the new maximum counts from the next
    // OnValue.
    m_maximum = maximum;
    Refresh();
}

void CStatusCtrl::OnValue(unsigned value)
{
    SetPercent(PercentOfMaximum(value, m_maximum));
}

void CStatusCtrl::OnWarningLevel(uint8_t percent)
{
    m_warning = percent;
    Refresh();
}

void CStatusCtrl::OnAlarmLevel(uint8_t percent)
{
    m_alarm = percent;
    Refresh();
}

wxColour CStatusCtrl::RowColour(double threshold, uint8_t warning, uint8_t alarm)
{
    // Alarm is tested first, so red wins where both levels are reached, even when alarm lies below
    // warning.
    if (threshold >= alarm)
        return kRed;
    if (threshold >= warning)
        return kYellow;
    return kGreen;
}

wxColour CStatusCtrl::TextColour(uint8_t value, uint8_t warning, uint8_t alarm)
{
    if (value >= alarm)
        return kRed;
    if (value >= warning)
        return kYellow;
    return kGreen;
}

void CStatusCtrl::Render(wxDC& dc, const wxSize& size)
{
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(*wxBLACK_BRUSH);
    dc.DrawRectangle(0, 0, size.x, size.y);

    // A height of 60 gives (60 - 28) / 3 = 10 rows in steps of 10 percent, and a value of 75
    // lights the rows from 0 to 70. Below a height of 31 no row fits, and the check keeps the step
    // from dividing by zero.
    const int rows = (size.y - 28) / 3;
    const int x = (size.x - kColumns) / 2;
    if (rows > 0)
    {
        const double step = 100.0 / rows;
        for (int i = 0; i < rows; ++i)
        {
            const int y = size.y - kStrip - 3 * i;
            const double threshold = i * step;
            for (int column : {x, x + kSegment + 1})
            {
                // The lowest row has threshold 0 and is lit even at 0 percent. A lit row takes the
                // colour of its own threshold, not of the value, so a high bar can run from green
                // through yellow to red.
                if (m_value >= threshold)
                {
                    // filled without an outline: exactly 16 x 2 pixels of the colour
                    dc.SetPen(*wxTRANSPARENT_PEN);
                    dc.SetBrush(wxBrush(RowColour(threshold, m_warning, m_alarm)));
                    dc.DrawRectangle(column, y, kSegment, 2);
                }
                else
                    dc.DrawBitmap(m_darkSegment, column, y);
            }
        }
    }

    const wxString text = wxString::Format(_("%u %%"), static_cast<unsigned>(m_value));
    dc.SetFont(m_font);
    dc.SetTextForeground(TextColour(m_value, m_warning, m_alarm));
    dc.SetTextBackground(*wxBLACK);
    dc.SetBackgroundMode(wxBRUSHSTYLE_SOLID);
    const wxSize extent = dc.GetTextExtent(text);
    dc.DrawText(text, x + (kColumns - extent.x) / 2, size.y - kStrip + (kStrip - extent.y) / 2);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
}

void CStatusCtrl::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    Render(dc, GetClientSize());
}

void CStatusCtrl::OnSize(wxSizeEvent& event)
{
    Refresh();
    event.Skip();
}

void CStatusCtrl::OnRightDown(wxMouseEvent& event)
{
    IStatusMenuHost* host = m_menuHost;
    if (!host && wxTheApp)
        host = dynamic_cast<IStatusMenuHost*>(wxTheApp->GetTopWindow());
    // Without a host the click is ignored. The position goes over in screen coordinates, and the
    // parent tells the host which panel was clicked.
    if (host)
        host->ShowStatusPopupMenu(ClientToScreen(event.GetPosition()), GetParent());
}
