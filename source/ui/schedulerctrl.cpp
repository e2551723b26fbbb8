/*
 * Paints a week of hours as a grid of cells and hands the mouse events to m_grid, which works on
 * the caller's flags and knows the cell under the mouse. The handlers draw nothing themselves:
 * they change the grid and call Refresh(), and the next paint draws the whole panel anew from the
 * grid's state. Render() takes its DC and size from the caller, so it does not depend on a paint
 * event. The flags must outlive the panel, since their owner may change them while it is shown.
 */
#include "ui/schedulerctrl.h"

#include "ui/graphtext.h"

#include <wx/datetime.h>
#include <wx/dcbuffer.h>
#include <wx/intl.h>

namespace
{
const wxColour kOffColour(51, 51, 51);
const wxColour kGrey(127, 127, 127);
} // namespace

CSchedulerCtrl::CSchedulerCtrl(wxWindow* parent, wxWindowID id, CWeekGrid::Week* week)
    : wxPanel(parent, id, wxDefaultPosition, wxSize(CWeekGrid::kWidth, CWeekGrid::kHeight),
              wxTAB_TRAVERSAL | wxNO_BORDER, wxS("panel")),
      m_grid(week), m_onColour(51, 204, 51),
      m_boldFont(8, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD),
      m_normalFont(8, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL)
{
    SetMinSize(wxSize(CWeekGrid::kWidth, CWeekGrid::kHeight));
    // Keeps the toolkit from erasing the background before a paint, which would flicker;
    // wxAutoBufferedPaintDC requires this style. Render() must therefore fill the whole area
    // itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CSchedulerCtrl::OnPaint, this);
    Bind(wxEVT_SIZE, &CSchedulerCtrl::OnSize, this);
    Bind(wxEVT_LEFT_DOWN, &CSchedulerCtrl::OnLeftDown, this);
    // the second press of a quick pair comes as a double click: a press all the same
    Bind(wxEVT_LEFT_DCLICK, &CSchedulerCtrl::OnLeftDown, this);
    Bind(wxEVT_MOTION, &CSchedulerCtrl::OnMotion, this);
    Bind(wxEVT_LEAVE_WINDOW, &CSchedulerCtrl::OnLeave, this);
}

CSchedulerCtrl::~CSchedulerCtrl() = default;

bool CSchedulerCtrl::Enable(bool enable)
{
    // False means that the state was already the wanted one, so there is nothing to repaint.
    if (!wxPanel::Enable(enable))
        return false;
    // Tells the grid that the mouse is gone, since OnMotion() passes it nothing while the panel is
    // disabled.
    if (!enable)
        m_grid.OnLeave();
    Refresh();
    return true;
}

// The size serves only the background fill; everything else is placed by the grid's constants and
// fixed offsets and does not scale.
void CSchedulerCtrl::Render(wxDC& dc, const wxSize& size)
{
    const bool enabled = IsEnabled();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(GetBackgroundColour()));
    dc.DrawRectangle(0, 0, size.x, size.y);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.SetPen(wxPen(*wxBLACK, 1, wxPENSTYLE_SOLID));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(CWeekGrid::GridRect());

    const wxColour on = enabled ? m_onColour : kGrey;
    const wxColour off = enabled ? kOffColour : kGrey;
    dc.SetTextForeground(enabled ? *wxBLACK : kGrey);
    const wxBrush onBrush(on), offBrush(off);
    const wxBrush onLitBrush(CWeekGrid::LitColour(on)), offLitBrush(CWeekGrid::LitColour(off));

    // Negative when no cell is under the mouse: then no i matches it, no cell is lit and the
    // caption below is left out.
    const int hover = m_grid.GetHoverCell();
    for (int i = 0; i < CMACEntry::HOURS; ++i)
    {
        const bool v = m_grid.IsOn(i);
        const bool lit = i == hover;
        dc.SetBrush(v ? (lit ? onLitBrush : onBrush) : (lit ? offLitBrush : offBrush));
        dc.DrawRectangle(CWeekGrid::CellRect(i));
    }

    // Emptied on each pass; otherwise the list would grow with every paint and keep old captions.
    m_texts.clear();
    dc.SetFont(m_boldFont);
    for (int d = 0; d < CWeekGrid::kDays; ++d)
    {
        // Day 0 is Sunday in wxDateTime, so the rows start with Sunday in every locale.
        const wxString name = wxDateTime::GetWeekDayName(static_cast<wxDateTime::WeekDay>(d), wxDateTime::Name_Abbr);
        const int h = dc.GetTextExtent(name).y;
        DrawGraphText(dc, m_texts, name, 0, CWeekGrid::kCell * (d + 1) - h / 2 + 3);
    }
    // The end is included, so there is one number more than kHours. Each is centred on its
    // position: one 12 pixels wide starts 6 pixels to the left of it.
    for (unsigned h = 0; h <= CWeekGrid::kHours; ++h)
    {
        const wxString number = wxString::Format(wxS("%u"), h);
        const int w = dc.GetTextExtent(number).x;
        DrawGraphText(dc, m_texts, number, CWeekGrid::kLeft + CWeekGrid::kCell * static_cast<int>(h) - w / 2, 0);
    }
    if (hover >= 0)
        DrawGraphText(dc, m_texts, CWeekGrid::CaptionText(hover), CWeekGrid::kLeft, CWeekGrid::kCaptionY);

    dc.SetFont(m_normalFont);
    dc.SetBrush(wxBrush(m_onColour));
    dc.DrawRectangle(210, CWeekGrid::kCaptionY, CWeekGrid::kCell, CWeekGrid::kCell);
    DrawGraphText(dc, m_texts, _("Enabled"), 233, CWeekGrid::kCaptionY);
    dc.SetBrush(offBrush);
    dc.DrawRectangle(300, CWeekGrid::kCaptionY, CWeekGrid::kCell, CWeekGrid::kCell);
    DrawGraphText(dc, m_texts, _("Disabled"), 323, CWeekGrid::kCaptionY);
}

void CSchedulerCtrl::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    Render(dc, GetClientSize());
}

void CSchedulerCtrl::OnSize(wxSizeEvent& event)
{
    Refresh();
    event.Skip();
}

void CSchedulerCtrl::OnLeftDown(wxMouseEvent& event)
{
    if (IsEnabled())
    {
        m_grid.OnLeftDown(event.GetPosition());
        Refresh();
    }
    // Skipped even when used, so that the toolkit's own handling of a press, such as setting the
    // focus, still takes place.
    event.Skip();
}

void CSchedulerCtrl::OnMotion(wxMouseEvent& event)
{
    if (IsEnabled())
    {
        m_grid.OnMotion(event.GetPosition(), event.LeftIsDown());
        Refresh();
    }
    event.Skip();
}

void CSchedulerCtrl::OnLeave(wxMouseEvent& event)
{
    m_grid.OnLeave();
    Refresh();
    event.Skip();
}
