/*
 * Keeps named series of samples and paints them over a time range, as curves or, in STYLE_RATE, as
 * bars of the rate between neighbouring samples. Add stores the samples; the setters and a
 * one-second timer ask for a repaint, and OnPaint calls Render. Render settles the layout in a
 * fixed order, legend, value grid and axis maximum, margin, time grid, plot rectangle, because the
 * later steps need the space or numbers left by the earlier ones. The drawing helpers read the
 * grids, m_plot and m_axisMaximum it has set, so they must run after that.
 */
#include "ui/levelgraph.h"

#include "ui/graphlabels.h"
#include "ui/graphsize.h"

#include <wx/dcbuffer.h>
#include <wx/intl.h>

#include <algorithm>
#include <climits>

namespace
{
// Used when no margin provider is set; Render widens it for longer value labels.
const int kDefaultMargin = 40;
// Leaves room above the plot for the relative time labels, which are drawn at y 0.
const int kPlotTop = 15;
} // namespace

CLevelGraph::CLevelGraph(wxWindow* parent, int style, int legendPosition)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxSize(200, 200), wxTAB_TRAVERSAL, wxS("panel")),
      m_unit(_("db")), m_style(style), m_legendPosition(legendPosition), m_timer(this),
      m_normalFont(8, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL),
      m_lightFont(8, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_LIGHT),
      m_boldFont(8, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD)
{
    SetMinSize(wxSize(200, 200));
    // wxAutoBufferedPaintDC requires this style; the background is then not erased separately, and
    // Render fills it itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_clock = SystemGraphTime;
    m_width = [this] { return GetClientSize().x; };
    Bind(wxEVT_PAINT, &CLevelGraph::OnPaint, this);
    Bind(wxEVT_SIZE, &CLevelGraph::OnSize, this);
    Bind(wxEVT_TIMER, &CLevelGraph::OnTimer, this);
    // Add asks for no repaint, so a new sample becomes visible with the next tick at the latest.
    m_timer.Start(1000);
}

CLevelGraph::~CLevelGraph()
{
    m_timer.Stop();
}

int64_t CLevelGraph::Now() const
{
    return m_clock();
}

// Common path of AddValue and AddValueIfNonZero. An exception while storing is swallowed here and
// does not reach the caller.
void CLevelGraph::Add(const wxString& series, uint64_t value, int64_t time, bool ifNonZero)
{
    try
    {
        auto it = m_series.find(series);
        if (it == m_series.end())
        {
            // The zero test applies only to a series not yet known. Once it exists its zeros are
            // stored, so its curve can fall back to 0.
            if (ifNonZero && value == 0)
                return;
            it = m_series.emplace(series, CLevelSeries(m_style == STYLE_RATE)).first;
        }
        // Twice the width in pixels: 300 pixels give a limit of 600. A negative width is raised to
        // 0 before the cast, which would otherwise turn it into a huge number.
        const size_t limit = 2 * static_cast<size_t>(std::max(m_width(), 0));
        it->second.Add(time, value, Now(), limit);
    }
    catch (...)
    {
    }
}

void CLevelGraph::AddValue(const wxString& series, uint64_t value, int64_t time)
{
    Add(series, value, time, false);
}

void CLevelGraph::AddValueIfNonZero(const wxString& series, uint64_t value, int64_t time)
{
    Add(series, value, time, true);
}

void CLevelGraph::RemoveSeries(const wxString& series)
{
    // The colour stays in m_colours, so a series added again under this name gets it back.
    m_series.erase(series);
    Refresh();
}

void CLevelGraph::SetSeriesColour(const wxString& series, const wxColour& colour)
{
    // Colours have their own map, so one may be set before the series has any sample.
    m_colours[series] = colour;
    Refresh();
}

wxColour CLevelGraph::GetSeriesColour(const wxString& series) const
{
    const auto it = m_colours.find(series);
    return it == m_colours.end() ? *wxBLACK : it->second;
}

void CLevelGraph::SetBands(const std::vector<CLevelBand>& bands)
{
    m_bands = bands;
    Refresh();
}

void CLevelGraph::SetTimeRange(int seconds)
{
    // Zero and negative ranges become one second.
    m_timeRange = std::max(seconds, 1);
    Refresh();
}

void CLevelGraph::AddZeroSamples()
{
    // One reading of the clock gives all the zeros the same time.
    const int64_t now = Now();
    std::vector<wxString> names;
    for (const auto& s : m_series)
        names.push_back(s.first);
    for (const wxString& name : names)
        AddValue(name, 0, now);
}

wxString CLevelGraph::LegendFigure(const CLevelSeries& series) const
{
    const GraphSamples& samples = series.Samples();
    unsigned long long figure = 0;
    // Only a rate graph with the legend at the right shows a rate here, and it shows 0 until there
    // are three samples. With values 900 and 300 taken 3 seconds apart the figure is 200. In the
    // other cases the newest stored value is shown, 0 without samples.
    if (m_style == STYLE_RATE && m_legendPosition == LEGEND_RIGHT)
    {
        if (samples.size() >= 3)
            figure = PairRate(samples[0], samples[1]);
    }
    else if (!samples.empty())
        figure = samples[0].value;
    return wxString::Format(wxS("%llu"), figure);
}

// Draws the legend centred under the plot, measured first, in as many rows as the width
// needs (an entry wider than the graph is left out); returns its height.
int CLevelGraph::DrawLegendBelow(wxDC& dc, const wxSize& size)
{
    dc.SetFont(m_lightFont);
    struct Entry
    {
        wxString name, figure;
        wxSize nameSize, figureSize;
        wxColour colour;
        int width;
    };
    std::vector<std::vector<Entry>> rows;
    std::vector<int> rowWidths;
    int height = 0;
    for (const auto& s : m_series)
    {
        Entry e{s.first, LegendFigure(s.second), dc.GetTextExtent(s.first), wxSize(), GetSeriesColour(s.first), 0};
        e.figureSize = dc.GetTextExtent(e.figure);
        // The room an entry takes in a row, gaps included: a figure of 20 and a name of 40 pixels
        // make 101. The drawing loop below advances by the same 11 and 30.
        e.width = 11 + 30 + e.figureSize.x + e.nameSize.x;
        height = e.figureSize.y + 6;
        if (e.figureSize.x + e.nameSize.x + 11 + 22 > size.x)
            continue;
        // In a graph 200 pixels wide, two entries of 101 share a row, since 101 + 101 - 8 = 194. A
        // third would reach 295 and opens a new row.
        if (rows.empty() || rowWidths.back() + e.width - 8 > size.x)
        {
            rows.emplace_back();
            rowWidths.push_back(0);
        }
        rows.back().push_back(e);
        rowWidths.back() += e.width;
    }

    const int count = static_cast<int>(rows.size());
    for (int r = 0; r < count; ++r)
    {
        // Centres the row: one of 101 pixels in a width of 200 starts at 49. A row that is
        // slightly too wide starts at 0.
        int x = std::max((size.x - rowWidths[r]) / 2, 0);
        for (const Entry& e : rows[r])
        {
            x += 11;
            // Rows are placed from the bottom edge up, so the last one is the lowest.
            const int y = size.y - e.figureSize.y - 5 - (count - 1 - r) * height;
            dc.SetPen(wxPen(e.colour, 1));
            dc.SetBrush(*wxWHITE_BRUSH);
            dc.DrawRectangle(x, y, e.figureSize.x + 16, e.nameSize.y);
            const int middle = (e.nameSize.y - 1) / 2 + y;
            dc.SetPen(wxPen(e.colour, 2));
            dc.DrawLine(x + 2, middle, x + 7, middle);
            DrawGraphText(dc, m_texts, e.figure, x + 8, y);
            dc.DrawLine(x + 9 + e.figureSize.x, middle, x + 14 + e.figureSize.x, middle);
            DrawGraphText(dc, m_texts, e.name, x + 24 + e.figureSize.x, y);
            x += 30 + e.figureSize.x + e.nameSize.x;
        }
    }
    // Render takes this height off the plot; without entries it is 0.
    return count * height;
}

// Draws the legend vertically centred right of the plot, measured first; returns its width.
int CLevelGraph::DrawLegendRight(wxDC& dc, const wxSize& size)
{
    dc.SetFont(m_boldFont);
    int width = 0, total = 0, widest = 0;
    for (const auto& s : m_series)
    {
        const wxSize name = dc.GetTextExtent(s.first);
        const wxSize figure = dc.GetTextExtent(LegendFigure(s.second));
        // The running maximum repeats what the drawing loop does, so the measured width fits what
        // is drawn. Figures 30 and then 50 pixels wide get boxes of 50 and 70; in the reverse
        // order both get 70.
        widest = std::max(figure.x + 20, widest);
        width = std::max(width, widest + name.x + 3);
        total += name.y + 5;
    }

    const int x = size.x - width;
    int y = (size.y - total) / 2;
    // Starts again from 0 to go through the same box widths as the measuring loop.
    widest = 0;
    for (const auto& s : m_series)
    {
        const wxString figureText = LegendFigure(s.second);
        const wxSize name = dc.GetTextExtent(s.first);
        const wxSize figure = dc.GetTextExtent(figureText);
        const int box = std::max(figure.x + 20, widest);
        widest = box;
        const wxColour colour = GetSeriesColour(s.first);
        dc.SetPen(wxPen(colour, 1));
        dc.SetBrush(*wxWHITE_BRUSH);
        dc.DrawRectangle(x, y, box, name.y);
        const int middle = (name.y - 1) / 2 + y;
        dc.SetPen(wxPen(colour, 3));
        dc.DrawLine(x + 3, middle, x + 8, middle);
        DrawGraphText(dc, m_texts, figureText, x + 10, y);
        dc.DrawLine(x + box - 9, middle, x + box - 4, middle);
        DrawGraphText(dc, m_texts, s.first, x + box + 1, y);
        y += name.y + 5;
    }
    return width;
}

void CLevelGraph::DrawTimeLabels(wxDC& dc, int64_t now)
{
    dc.SetFont(m_normalFont);
    const int divisions = m_timeGrid.divisions;
    const std::vector<wxString> relative = LevelRelativeLabels(m_timeRange, divisions);
    const std::vector<wxString> clock = LevelClockLabels(m_timeRange, divisions, now);
    const int right = m_plot.x + m_plot.width;
    const int below = m_plot.y + m_plot.height + 4;
    // Both rows share the placing code: ages above the plot, clock times below it.
    const struct
    {
        const std::vector<wxString>& labels;
        int y;
    } rows[] = {{relative, 0}, {clock, below}};
    for (const auto& row : rows)
    {
        // No neighbour yet, so a lone leftmost label is not pushed away from its tick.
        int previousLeft = INT_MAX;
        // Runs from the right edge to the left, because the leftmost label has to know where its
        // right neighbour begins.
        for (int i = 0; i <= divisions; ++i)
        {
            const wxString& text = row.labels[i];
            if (text.empty())
                continue;
            const int tick = right - i * m_timeGrid.step;
            const int w = dc.GetTextExtent(text).x;
            int x = tick - w / 2;
            // the leftmost starts at its tick, or further left (into the margin) where it
            // would run into its neighbour
            if (i == divisions)
                x = std::max(std::min(tick, previousLeft - 4 - w), 0);
            DrawGraphText(dc, m_texts, text, x, row.y);
            previousLeft = x;
        }
    }
}

void CLevelGraph::DrawValueLabels(wxDC& dc)
{
    dc.SetFont(m_lightFont);
    const std::vector<wxString> labels = LevelValueLabels(m_axisMaximum, m_valueGrid.divisions, m_unit);
    const int bottom = m_plot.y + m_plot.height;
    // Starts at 1, so the bottom line of the plot gets no label.
    for (int i = 1; i <= m_valueGrid.divisions; ++i)
    {
        const wxSize extent = dc.GetTextExtent(labels[i]);
        const int y = bottom - i * m_valueGrid.step;
        // Right-aligned, ending 4 pixels before the plot. Render reserves the label width plus 6,
        // so the text starts at x 2 or further right.
        DrawGraphText(dc, m_texts, labels[i], m_plot.x - 4 - extent.x, y - extent.y / 2);
    }
}

void CLevelGraph::DrawBands(wxDC& dc, const wxRect& inner)
{
    const int bottom = inner.GetBottom();
    // Pixels per unit of value. With an inner height of 101 and a maximum of 200 it is 0.5, so a
    // band from 20 to 60 over a bottom of 110 spans the rows 100 to 80.
    const double scale = static_cast<double>(inner.height - 1) / static_cast<double>(m_axisMaximum);
    for (const CLevelBand& band : m_bands)
    {
        const int low = ClampToInt(static_cast<int64_t>(bottom - band.m_low * scale));
        // The top is cut at the plot's upper edge. A band wholly above the axis then has high
        // greater than low and is skipped below.
        const int high = std::max(ClampToInt(static_cast<int64_t>(bottom - band.m_high * scale)), inner.y);
        if (low <= 0 || high > low)
            continue;
        dc.SetPen(wxPen(band.m_colour, 1));
        dc.SetBrush(wxBrush(band.m_colour));
        // A band that starts below 0 is cut at the bottom row; the 1 is added because both end
        // rows belong to it.
        dc.DrawRectangle(inner.x, high, inner.width, std::min(low, bottom) - high + 1);
    }
}

// The first row whose limit reaches the range decides, so the limits must ascend. A range of 299
// gives 12 and one of 300 gives 10; beyond 14400 the width is 1.
int CLevelGraph::RatePenWidth() const
{
    const struct
    {
        int upTo, width;
    } widths[] = {{59, 14}, {299, 12}, {599, 10}, {1799, 8}, {3599, 6}, {14400, 2}};
    for (const auto& w : widths)
        if (m_timeRange <= w.upTo)
            return w.width;
    return 1;
}

void CLevelGraph::DrawSeries(wxDC& dc, const wxRect& inner, const CLevelSeries& series, const wxColour& colour)
{
    const GraphSamples& samples = series.Samples();
    if (samples.empty())
        return;
    // Horizontal positions count back from the newest sample of this series, not from the clock.
    const int64_t newest = samples.front().time;
    const int right = inner.GetRight();
    // Largest offsets, one less than the pixel counts: 100 columns have offsets 0 to 99.
    const int width = inner.width - 1, height = inner.height - 1;
    auto xOf = [&](int64_t time) { return std::max(right - OffsetFromRight(width, newest - time, m_timeRange), 0); };
    auto yOf = [&](uint64_t value) { return inner.y + OffsetFromTop(height, value, m_axisMaximum); };

    if (m_style != STYLE_RATE)
    {
        std::vector<wxPoint> points;
        for (const CGraphSample& s : samples)
        {
            points.emplace_back(xOf(s.time), yOf(s.value));
            // Tested after the point is added, so the curve runs on to the first sample beyond the
            // range instead of stopping short of the left edge.
            if (newest - s.time > m_timeRange)
                break;
        }
        // A curve needs at least three points before thinning; with fewer nothing is drawn.
        if (points.size() <= 2)
            return;
        DecimatePolyline(points);
        // samples of one moment may leave a single point
        if (points.size() < 2)
            return;
        // bevel joins: round ones cost the most of a long curve
        wxPen pen(colour, 2);
        pen.SetJoin(wxJOIN_BEVEL);
        dc.SetPen(pen);
        dc.DrawLines(static_cast<int>(points.size()), points.data());
        return;
    }
    // flat ends: a bar ends at its rate
    wxPen bar(colour, RatePenWidth());
    bar.SetCap(wxCAP_BUTT);
    dc.SetPen(bar);
    // Each bar stands at the time of the newer sample of its pair, so the oldest sample has none.
    for (size_t i = 0; i + 1 < samples.size(); ++i)
    {
        const uint64_t rate = PairRate(samples[i], samples[i + 1]);
        if (rate != 0)
        {
            const int x = xOf(samples[i].time);
            dc.DrawLine(x, inner.GetBottom(), x, yOf(rate));
        }
        if (newest - samples[i].time > m_timeRange)
            break;
    }
}

void CLevelGraph::DrawGrid(wxDC& dc)
{
    dc.SetPen(wxPen(*wxBLACK, 1, wxPENSTYLE_DOT));
    const int left = m_plot.x, right = m_plot.x + m_plot.width;
    const int top = m_plot.y, bottom = m_plot.y + m_plot.height;
    // Only the inner lines; the outer ones are the border that Render draws.
    for (int i = 1; i < m_valueGrid.divisions; ++i)
        dc.DrawLine(left, bottom - i * m_valueGrid.step, right, bottom - i * m_valueGrid.step);
    for (int i = 1; i < m_timeGrid.divisions; ++i)
        dc.DrawLine(right - i * m_timeGrid.step, top, right - i * m_timeGrid.step, bottom);
}

void CLevelGraph::Render(wxDC& dc, const wxSize& size)
{
    // Emptied at the start, so the list describes this paint alone.
    m_texts.clear();
    const int64_t now = Now();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(GetBackgroundColour()));
    dc.DrawRectangle(0, 0, size.x, size.y);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.SetTextForeground(*wxBLACK);

    dc.SetFont(m_normalFont);
    const int textHeight = dc.GetTextExtent(wxS("R")).y;
    // A provider lets stacked graphs start their plots at the same x, unless this graph's own
    // labels need more room.
    int margin = m_marginProvider ? m_marginProvider->GetLeftMargin() : kDefaultMargin;
    int plotWidth = size.x - 20;
    // Takes off the two rows of time labels and a gap of 4: a height of 200 with text 13 high
    // leaves 170.
    int plotHeight = size.y - 2 * textHeight - 4;
    if (m_legendPosition == LEGEND_RIGHT)
    {
        const int legendWidth = DrawLegendRight(dc, size);
        // The 20 pixels already taken off shrink to 5 beside a legend: a width of 300 with a
        // legend of 60 leaves 235 before the margin.
        if (legendWidth > 5)
            plotWidth += 15 - legendWidth;
    }
    else
        plotHeight -= DrawLegendBelow(dc, size);

    m_valueGrid = ChooseGrid(plotHeight, {10, 5, 2, 1}, 10);
    uint64_t largest = 0;
    // One maximum over all the series, as they share the value axis.
    for (const auto& s : m_series)
        largest = std::max(largest, s.second.LargestValue(m_timeRange, now));
    m_axisMaximum = NiceMaximum(largest);
    // a margin wide enough for the widest value label ("2040 db" is cut at 40 pixels)
    dc.SetFont(m_lightFont);
    for (const wxString& label : LevelValueLabels(m_axisMaximum, m_valueGrid.divisions, m_unit))
        margin = std::max(margin, dc.GetTextExtent(label).x + 6);
    // The margin can be taken off only now, since the label widths depend on the axis maximum.
    plotWidth -= margin;
    m_timeGrid = ChooseGrid(plotWidth, {10, 5, 3, 2, 1}, 45);
    // Sized in whole grid steps, so the outer grid lines fall exactly on the border: 5 divisions
    // of 45 pixels make 225, even if more room was left.
    m_plot = wxRect(margin, kPlotTop, m_timeGrid.divisions * m_timeGrid.step,
                    m_valueGrid.divisions * m_valueGrid.step);

    // the border on the grid's outer lines
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBrush(*wxWHITE_BRUSH);
    // The added pixel puts the right and bottom border on the outer grid lines: a plot at x 40
    // with width 225 has its border at 40 and 265.
    dc.DrawRectangle(m_plot.x, m_plot.y, m_plot.width + 1, m_plot.height + 1);
    DrawTimeLabels(dc, now);
    DrawValueLabels(dc);

    // The area inside the border, columns 41 to 264 in that example.
    const wxRect inner(m_plot.x + 1, m_plot.y + 1, m_plot.width - 1, m_plot.height - 1);
    // A window too small for a plot keeps its labels and legend but gets no bands or series.
    if (inner.width > 1 && inner.height > 1)
    {
        // Cuts off thick bars and the curve's run beyond the time range, which would otherwise
        // paint over the border and the margin.
        dc.SetClippingRegion(inner);
        DrawBands(dc, inner);
        for (const auto& s : m_series)
            DrawSeries(dc, inner, s.second, GetSeriesColour(s.first));
        // Comes last, so the dotted lines stay visible over the bands and the series.
        DrawGrid(dc);
        dc.DestroyClippingRegion();
    }
}

void CLevelGraph::OnPaint(wxPaintEvent&)
{
    // Created outside the try block, so the paint event gets its dc even when Render throws. The
    // catch keeps the exception from reaching the event loop.
    wxAutoBufferedPaintDC dc(this);
    try
    {
        Render(dc, GetClientSize());
    }
    catch (...)
    {
    }
}

void CLevelGraph::OnSize(wxSizeEvent& event)
{
    // The whole layout depends on the size, so all of it is repainted, not just the newly exposed
    // part.
    Refresh();
    event.Skip();
}

void CLevelGraph::OnTimer(wxTimerEvent&)
{
    Refresh();
}
