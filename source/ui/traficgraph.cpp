/*
 * Keeps a series of counter samples per interface and direction and paints the two series of the
 * shown interface as areas. Samples come in through Add; the text getters and Render only read
 * them. Each Render works out the axis maximum, margin, grids and plot rectangle anew from the
 * window size and the data, and DrawArea depends on those members, so it has to come after them.
 * The timer, a resize or a changed setting only asks for a repaint.
 */
#include "ui/traficgraph.h"

#include "ui/traficformat.h"

#include <wx/dcbuffer.h>
#include <wx/intl.h>

#include <algorithm>
#include <climits>

CTraficGraph::CTraficGraph(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, wxS("panel")), m_shown(wxS("ppp")),
      m_recvColour(*wxBLUE), m_transmColour(*wxRED), m_timer(this),
      m_font(8, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL)
{
    SetMinSize(wxSize(400, 200));
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_clock = SystemGraphTime;
    Bind(wxEVT_PAINT, &CTraficGraph::OnPaint, this);
    Bind(wxEVT_SIZE, &CTraficGraph::OnSize, this);
    Bind(wxEVT_TIMER, &CTraficGraph::OnTimer, this);
    m_timer.Start(1000);
}

CTraficGraph::~CTraficGraph()
{
    m_timer.Stop();
}

void CTraficGraph::Add(std::map<wxString, CTraficSeries>& series, const wxString& interfaceName, uint64_t counter,
                       int64_t time)
{
    // The first sample of an interface creates its series. An exception, such as a failed
    // allocation, does not reach the caller.
    try
    {
        series[interfaceName].Add(counter, time, m_clock());
    }
    catch (...)
    {
    }
}

void CTraficGraph::AddRecvSample(const wxString& interfaceName, uint64_t counter, int64_t time)
{
    Add(m_recv, interfaceName, counter, time);
}

void CTraficGraph::AddTransmSample(const wxString& interfaceName, uint64_t counter, int64_t time)
{
    Add(m_transm, interfaceName, counter, time);
}

void CTraficGraph::SetRecvColour(const wxColour& colour)
{
    m_recvColour = colour;
    Refresh();
}

void CTraficGraph::SetTransmColour(const wxColour& colour)
{
    m_transmColour = colour;
    Refresh();
}

void CTraficGraph::SetShownInterface(const wxString& interfaceName)
{
    m_shown = interfaceName;
    Refresh();
}

void CTraficGraph::SetTimeRange(int seconds)
{
    // At least 1 second, so the window that positions are scaled by is never 0.
    m_timeRange = std::max(seconds, 1);
    Refresh();
}

const CTraficSeries* CTraficGraph::Shown(const std::map<wxString, CTraficSeries>& series) const
{
    // With find, asking for an interface without samples creates no entry. The null result reads
    // as 0 in the texts and as no area in DrawArea.
    const auto it = series.find(m_shown);
    return it == series.end() ? nullptr : &it->second;
}

namespace
{
uint64_t NewestCounter(const CTraficSeries* series)
{
    return series && !series->Samples().empty() ? series->Samples().front().value : 0;
}

uint64_t CurrentRate(const CTraficSeries* series)
{
    return series ? series->CurrentRate() : 0;
}
} // namespace

wxString CTraficGraph::GetTotalRecvText() const
{
    const uint64_t total = NewestCounter(Shown(m_recv));
    return FormatTraffic(total, total, false);
}

wxString CTraficGraph::GetTotalTransmText() const
{
    const uint64_t total = NewestCounter(Shown(m_transm));
    return FormatTraffic(total, total, false);
}

wxString CTraficGraph::GetRecvRateText() const
{
    const uint64_t rate = CurrentRate(Shown(m_recv));
    // The rate is in bytes per second, and passing true makes FormatTraffic multiply it by 8: 300
    // gives 2.4 kbit before the suffix.
    return FormatTraffic(rate, rate, true) + _("/s");
}

wxString CTraficGraph::GetTransmRateText() const
{
    const uint64_t rate = CurrentRate(Shown(m_transm));
    return FormatTraffic(rate, rate, true) + _("/s");
}

void CTraficGraph::AddZeroSamples()
{
    const int64_t now = m_clock();
    // Each name is already in the map, so Add inserts nothing while the map is being walked.
    for (auto* series : {&m_recv, &m_transm})
        for (auto& s : *series)
            Add(*series, s.first, 0, now);
}

std::vector<wxPoint> CTraficGraph::AreaOutline(const GraphSamples& samples, const wxRect& plot, int64_t window,
                                               uint64_t axisMax, int64_t now)
{
    std::vector<wxPoint> points;
    // Each step below needs three samples, that is two neighbouring pairs.
    if (samples.size() <= 2)
        return points;
    const int right = plot.x + plot.width, bottom = plot.y + plot.height;
    const int64_t newest = samples.front().time;
    // Positions count back from the newest sample and not from now, so the newest rate touches the
    // right edge.
    auto xOf = [&](int64_t time) { return right - OffsetFromRight(plot.width, newest - time, window); };
    auto yOf = [&](uint64_t rate) { return plot.y + OffsetFromTop(plot.height, MulDiv(rate, 8, 1), axisMax); };
    for (size_t i = 0; i + 2 < samples.size(); ++i)
    {
        const CGraphSample& a = samples[i];
        const CGraphSample& c = samples[i + 1];
        const CGraphSample& w = samples[i + 2];
        // Samples run from newest to oldest, so the first one out of range ends the walk. The last
        // test goes by the clock: with a window of 120, nothing is drawn from a sample more than
        // 180 seconds old, even if it is the newest.
        if (newest - a.time > window || newest - c.time > window || a.time < now - window - 60)
            break;
        // a counter that dropped (a restart) gives no point
        if (a.value < c.value || c.value < w.value)
            continue;
        const int first = yOf(PairRate(a, c));
        if (points.empty())
        {
            // Starts 2 pixels below the plot, where the clipping region in Render hides the bottom
            // line of the outline.
            points.emplace_back(right, bottom + 2);
            points.emplace_back(right, first);
        }
        points.emplace_back(xOf(a.time), first);
        points.emplace_back(xOf(c.time), yOf(PairRate(c, w)));
    }
    // Closes the area straight down from the oldest point. If no step was accepted, this is the
    // only point.
    points.emplace_back(points.empty() ? plot.x : points.back().x, bottom + 2);
    return points;
}

void CTraficGraph::DrawArea(wxDC& dc, const CTraficSeries* series, const wxColour& colour, int64_t now)
{
    if (!series)
        return;
    std::vector<wxPoint> points = AreaOutline(series->Samples(), m_plot, m_timeRange, m_axisMaximum, now);
    // One accepted step gives 2 starting points, 2 rates and 1 closing point, so fewer than 5
    // means there is no area.
    if (points.size() < 5)
        return;
    DecimatePolyline(points);
    // bevel joins: round ones cost the most of a long outline
    wxPen outline(*wxBLACK, 2);
    outline.SetJoin(wxJOIN_BEVEL);
    dc.SetPen(outline);
    dc.SetBrush(wxBrush(colour));
    dc.DrawPolygon(static_cast<int>(points.size()), points.data(), 0, 0, wxODDEVEN_RULE);
}

void CTraficGraph::Render(wxDC& dc, const wxSize& size)
{
    m_texts.clear();
    const int64_t now = m_clock();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(GetBackgroundColour()));
    dc.DrawRectangle(0, 0, size.x, size.y);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.SetTextForeground(*wxBLACK);
    dc.SetFont(m_font);

    const CTraficSeries* recv = Shown(m_recv);
    const CTraficSeries* transm = Shown(m_transm);
    const uint64_t recvMaximum = recv ? recv->WindowMaximum(m_timeRange, now) : 0;
    const uint64_t transmMaximum = transm ? transm->WindowMaximum(m_timeRange, now) : 0;
    // Both directions share one axis, so their areas can be compared; the factor 8 turns bytes
    // into bits.
    const uint64_t largest = MulDiv(std::max(recvMaximum, transmMaximum), 8, 1);
    m_axisMaximum = TraficAxisMaximum(largest);

    // The 40 pixels leave room for the labels. The plot is sized as divisions times step, so grid
    // lines fall on whole pixels and the last one on the edge.
    m_valueGrid = ChooseGrid(size.y - 40, {8, 4, 2, 1}, 20);
    const std::vector<wxString> values = TraficValueLabels(m_axisMaximum, m_valueGrid.divisions, largest);
    // 80 pixels, or more where the widest value label needs them
    m_leftMargin = kLeftMargin;
    // Labels end 4 pixels left of the plot, so adding 6 leaves 2 at the window's edge: a text of
    // 90 pixels makes the margin 96. The margin must be final before the time grid divides the
    // width that remains.
    for (const wxString& label : values)
        m_leftMargin = std::max(m_leftMargin, dc.GetTextExtent(label).x + 6);
    m_timeGrid = ChooseGrid(size.x - m_leftMargin - 20, {10, 5, 3, 2, 1}, 40);
    const int width = m_timeGrid.divisions * m_timeGrid.step, height = m_valueGrid.divisions * m_valueGrid.step;
    m_plot = wxRect(m_leftMargin, (size.y - height) / 2, width, height);
    dc.SetPen(*wxWHITE_PEN);
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawRectangle(m_plot.x, m_plot.y, width + 1, height + 1);

    const int right = m_plot.x + width, bottom = m_plot.y + height;
    const std::vector<wxString> times = TraficTimeLabels(m_timeRange, m_timeGrid.divisions);
    int previousLeft = INT_MAX;
    for (int i = 0; i <= m_timeGrid.divisions; ++i)
    {
        const int w = dc.GetTextExtent(times[i]).x;
        // Centred under its grid line. If the neighbour starts at 120 and the leftmost label is 50
        // wide, an x of 80 becomes 66, which leaves a gap of 4.
        int x = right - i * m_timeGrid.step - w / 2;
        // the leftmost label, with the unit word, moves left where it would run into its
        // neighbour
        if (i == m_timeGrid.divisions)
            x = std::max(std::min(x, previousLeft - 4 - w), 0);
        DrawGraphText(dc, m_texts, times[i], x, bottom + 4);
        previousLeft = x;
    }
    for (int i = 0; i <= m_valueGrid.divisions; ++i)
    {
        const wxSize extent = dc.GetTextExtent(values[i]);
        DrawGraphText(dc, m_texts, values[i], m_leftMargin - 4 - extent.x,
                      bottom - i * m_valueGrid.step - extent.y / 2);
    }

    dc.SetClippingRegion(wxRect(m_plot.x, m_plot.y, width + 1, height + 1));
    // The direction with the higher peak goes first, so the lower area is painted over it and
    // stays visible.
    if (transmMaximum > recvMaximum)
    {
        DrawArea(dc, transm, m_transmColour, now);
        DrawArea(dc, recv, m_recvColour, now);
    }
    else
    {
        DrawArea(dc, recv, m_recvColour, now);
        DrawArea(dc, transm, m_transmColour, now);
    }
    dc.DestroyClippingRegion();

    // Drawn after the areas so that the grid shows on top of them; the plot's outer edges get no
    // line.
    dc.SetPen(wxPen(*wxBLACK, 1, wxPENSTYLE_DOT));
    for (int i = 1; i < m_valueGrid.divisions; ++i)
        dc.DrawLine(m_plot.x, bottom - i * m_valueGrid.step, right, bottom - i * m_valueGrid.step);
    for (int i = 1; i < m_timeGrid.divisions; ++i)
        dc.DrawLine(right - i * m_timeGrid.step, m_plot.y, right - i * m_timeGrid.step, bottom);
}

void CTraficGraph::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    // Keeps an exception from passing through the toolkit's event handling; the picture stays as
    // far as it got until the next repaint.
    try
    {
        Render(dc, GetClientSize());
    }
    catch (...)
    {
    }
}

void CTraficGraph::OnSize(wxSizeEvent& event)
{
    Refresh();
    event.Skip();
}

void CTraficGraph::OnTimer(wxTimerEvent&)
{
    // Needed even without new samples: the maximum is taken over a window ending now, so old peaks
    // leave the scale and the area of a silent interface disappears.
    Refresh();
}
