#include "ui/graphctrl.h"

#include "ui/graphmath.h"

#include <wx/dcbuffer.h>

#include <algorithm>
#include <vector>

namespace
{
const wxColour kGridColour(0, 128, 0);
const wxColour kCurveColour(0, 255, 0);
const int kGridStep = 12;
} // namespace

CGraphCtrl::CGraphCtrl(wxWindow* parent, const wxPoint& position, const wxSize& size)
    : wxPanel(parent, wxID_ANY, position, size, wxSUNKEN_BORDER | wxTAB_TRAVERSAL, wxS("panel")), m_timer(this)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_width = [this] { return GetClientSize().x; };
    Bind(wxEVT_PAINT, &CGraphCtrl::OnPaint, this);
    Bind(wxEVT_SIZE, &CGraphCtrl::OnSize, this);
    Bind(wxEVT_TIMER, &CGraphCtrl::OnTimer, this);
}

CGraphCtrl::~CGraphCtrl()
{
    m_timer.Stop();
}

void CGraphCtrl::OnMaximum(unsigned maximum)
{
    m_maximum = maximum;
}

void CGraphCtrl::OnValue(unsigned value)
{
    SetPercent(PercentOfMaximum(value, m_maximum));
}

void CGraphCtrl::SetPercent(uint8_t percent)
{
    m_percent = std::min<uint8_t>(percent, 100);
    if (!m_timer.IsRunning())
        m_timer.Start(1000);
}

void CGraphCtrl::Sample()
{
    const size_t width = static_cast<size_t>(std::max(m_width(), 0));
    // over the width: one old entry for the new one, and while still too long one more,
    // so a narrowed control loses one entry a second until it fits
    if (m_history.size() > width)
        m_history.pop_front();
    if (m_history.size() > width)
        m_history.pop_front();
    m_history.push_back(m_percent);
    Refresh();
}

void CGraphCtrl::Render(wxDC& dc, const wxSize& size)
{
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(*wxBLACK_BRUSH);
    dc.DrawRectangle(0, 0, size.x, size.y);
    dc.SetPen(wxPen(kGridColour, 1));
    for (int x = 0; x < size.x; x += kGridStep)
        dc.DrawLine(x, 0, x, size.y);
    for (int y = 0; y < size.y; y += kGridStep)
        dc.DrawLine(0, y, size.x, y);
    if (m_history.size() <= 2)
        return;
    std::vector<wxPoint> points;
    points.reserve(m_history.size());
    int x = std::max(size.x - static_cast<int>(m_history.size()), 0);
    // 0 % on the bottom row, not below it
    for (uint8_t percent : m_history)
        points.emplace_back(x++, (100 - percent) * (size.y - 1) / 100);
    dc.SetPen(wxPen(kCurveColour, 1));
    dc.DrawLines(static_cast<int>(points.size()), points.data());
}

void CGraphCtrl::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    Render(dc, GetClientSize());
}

void CGraphCtrl::OnSize(wxSizeEvent& event)
{
    Refresh();
    event.Skip();
}

void CGraphCtrl::OnTimer(wxTimerEvent&)
{
    Sample();
}
