/*
 * Paints a clickable arrow in the current colour and lets the user change that colour. A left
 * click runs PickColour, which hands a copy of the colour to the chooser, stores the answer,
 * repaints and queues an event to the parent. Painting goes from OnPaint through Render, which
 * takes the arrow's shape from ArrowPoints.
 */
#include "ui/traficcolorselector.h"

#include <wx/colordlg.h>
#include <wx/dcbuffer.h>

wxDEFINE_EVENT(wxEVT_TRAFFIC_COLOUR_CHANGED, wxCommandEvent);

namespace
{
bool AskColour(wxWindow* parent, wxColour& colour)
{
    wxColourData data;
    data.SetColour(colour);
    wxColourDialog dialog(parent, &data);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    colour = dialog.GetColourData().GetColour();
    return true;
}
} // namespace

CTraficColorSelector::CTraficColorSelector(wxWindow* parent, bool receive, wxWindowID id)
    : wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, wxS("panel")),
      m_colour(receive ? *wxBLUE : *wxRED), m_receive(receive), m_chooser(AskColour)
{
    SetMinSize(wxSize(36, 36));
    SetCursor(wxCursor(wxCURSOR_HAND));
    // Render fills the whole client area itself, and wxAutoBufferedPaintDC needs this style.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CTraficColorSelector::OnPaint, this);
    Bind(wxEVT_SIZE, &CTraficColorSelector::OnSize, this);
    Bind(wxEVT_LEFT_UP, &CTraficColorSelector::OnLeftUp, this);
}

void CTraficColorSelector::SetColour(const wxColour& colour)
{
    m_colour = colour;
    Refresh();
}

void CTraficColorSelector::PickColour()
{
    // The chooser works on a copy, so a cancelled dialog leaves m_colour as it was.
    wxColour colour = m_colour;
    if (!m_chooser(this, colour))
        return;
    SetColour(colour);
    if (wxWindow* parent = GetParent())
    {
        // wxQueueEvent takes ownership of the event and delivers it later, when the new colour is
        // already stored for the parent to read.
        wxCommandEvent* event = new wxCommandEvent(wxEVT_TRAFFIC_COLOUR_CHANGED, GetId());
        event->SetEventObject(this);
        wxQueueEvent(parent, event);
    }
}

std::vector<wxPoint> CTraficColorSelector::ArrowPoints(bool receive, const wxSize& area)
{
    // Using w - w / 4 keeps the shaft centred for odd widths: 33 gives 8 and 25, each 8 from its
    // side.
    const int w = area.x, h = area.y;
    // pointing down; the send arrow is the same turned upside down
    std::vector<wxPoint> points = {{w / 4, 0}, {w - w / 4, 0}, {w - w / 4, h / 2}, {w, h / 2},
                                   {w / 2, h}, {0, h / 2},     {w / 4, h / 2}};
    if (!receive)
        for (wxPoint& p : points)
            p.y = h - p.y;
    return points;
}

void CTraficColorSelector::Render(wxDC& dc, const wxSize& size)
{
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(GetBackgroundColour()));
    dc.DrawRectangle(0, 0, size.x, size.y);
    // At 36 by 36 the arrow gets 32 by 32; the second drawing, at offset 3, puts the receive tip
    // at 35, the last row.
    const std::vector<wxPoint> arrow = ArrowPoints(m_receive, wxSize(size.x - 4, size.y - 4));
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBrush(wxBrush(m_colour));
    dc.DrawPolygon(static_cast<int>(arrow.size()), arrow.data(), 2, 2);
    // again one pixel to the right and one in the arrow's direction
    dc.DrawPolygon(static_cast<int>(arrow.size()), arrow.data(), 3, m_receive ? 3 : 1);
}

void CTraficColorSelector::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    Render(dc, GetClientSize());
}

void CTraficColorSelector::OnSize(wxSizeEvent& event)
{
    Refresh();
    event.Skip();
}

void CTraficColorSelector::OnLeftUp(wxMouseEvent& event)
{
    PickColour();
    event.Skip();
}
