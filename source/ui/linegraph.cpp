/*
 * Draws per-tone snapshots as filled areas and lines on a grid fitted to the window. Snapshots
 * enter through a series that must already be defined; each paint then asks every series for the
 * one to show. Rendering runs in a fixed order, because each step uses the layout left by the one
 * before: legend, grids, plot rectangle, labels, inner rectangle, series, grid lines. The grids,
 * both rectangles and the list of drawn texts are members, so they describe the last paint until
 * the next one.
 */
#include "ui/linegraph.h"

#include "ui/graphlabels.h"

#include <wx/dcbuffer.h>
#include <wx/intl.h>

#include <algorithm>

namespace
{
const int kPlotLeft = 20;
const int kPlotTop = 15;
const int kLegendHeight = 6;

// Each channel is cut to 80 percent, so 200 becomes 160; it outlines an area in a deeper shade of
// its own fill.
wxColour Darker(const wxColour& colour)
{
    return wxColour(static_cast<unsigned char>(colour.Red() * 0.8), static_cast<unsigned char>(colour.Green() * 0.8),
                    static_cast<unsigned char>(colour.Blue() * 0.8));
}
} // namespace

CLineGraph::CLineGraph(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxSize(100, 200), wxTAB_TRAVERSAL, wxS("panel")), m_timer(this),
      m_font(8, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL)
{
    SetMinSize(wxSize(552, 200));
    // wxAutoBufferedPaintDC in OnPaint requires this background style; Render therefore has to
    // fill the background itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // Render and AddSnapshot both call the clock, so it is set before the timer can cause a first
    // repaint.
    m_clock = SystemGraphTime;
    Bind(wxEVT_PAINT, &CLineGraph::OnPaint, this);
    Bind(wxEVT_SIZE, &CLineGraph::OnSize, this);
    Bind(wxEVT_TIMER, &CLineGraph::OnTimer, this);
    m_timer.Start(1000);
}

CLineGraph::~CLineGraph()
{
    m_timer.Stop();
}

void CLineGraph::SetSeriesStyle(const wxString& series, const CLineSeriesStyle& style, int maximum)
{
    // The lookup creates the series when the name is new, which is what lets AddSnapshot accept it
    // afterwards.
    CLineSeries& s = m_series[series];
    s.m_style = style;
    s.m_maximum = maximum;
    Refresh();
}

void CLineGraph::AddSnapshot(const wxString& series, const std::vector<int>& values)
{
    // A failure while storing loses this snapshot but does not reach the caller.
    try
    {
        // Uses find rather than the index operator, so an unknown name does not create a series
        // without a style.
        const auto it = m_series.find(series);
        if (it == m_series.end())
            return;
        it->second.AddSnapshot(values, m_clock(), kTones);
    }
    catch (...)
    {
    }
}

int CLineGraph::ToneX(int tone) const
{
    // Scales the tone to the inner width: at 1024 pixels, tone 256 lies 512 pixels from the left
    // edge. Negative inputs become 0 first, since the cast to unsigned would turn them into huge
    // numbers.
    return m_inner.x + static_cast<int>(MulDiv(static_cast<uint64_t>(std::max(m_inner.width, 0)),
                                               static_cast<uint64_t>(std::max(tone, 0)), kTones));
}

int CLineGraph::HeightOf(int value, int maximum) const
{
    if (maximum <= 0 || value <= 0)
        return 0;
    // One pixel row is held back so that the maximum lands on the top row. With an inner height of
    // 151 and a maximum of 15, the value 5 gives 50 and 15 gives 150; 20 is capped at 151, one row
    // above the plot, where clipping hides it.
    const int height = m_inner.height - 1;
    return static_cast<int>(std::min<int64_t>(int64_t(value) * height / maximum, height + 1));
}

// Draws the legend centred along the bottom, measured first; returns the height it takes.
int CLineGraph::DrawLegend(wxDC& dc, const wxSize& size)
{
    const int h = dc.GetTextExtent(wxS("R")).y;
    int total = 0;
    // Each entry takes an 11 pixel gap, its name, and 33 pixels for the sample box and spacing;
    // the loop below must advance by the same amounts or the legend is no longer centred.
    for (const auto& s : m_series)
        total += 11 + dc.GetTextExtent(s.first).x + 33;
    const int x0 = std::max((size.x - total) / 2, 0);
    int x = x0;
    for (const auto& s : m_series)
    {
        const int nameWidth = dc.GetTextExtent(s.first).x;
        x += 11;
        // The first entry that does not fit ends the legend, even if a later, shorter name would
        // fit.
        if (size.x < nameWidth + (x - x0) + 32)
            break;
        const int top = size.y - h;
        dc.SetPen(*wxBLACK_PEN);
        dc.SetBrush(*wxWHITE_BRUSH);
        dc.DrawRectangle(x, top, 26, h - 2);
        const std::vector<CLineSeriesStyle::ToneRange>& ranges = s.second.m_style.m_ranges;
        if (!ranges.empty())
        {
            // The ranges share the box equally, whatever their tone counts: a text height of 16
            // and three ranges give stripes of 4 pixels. With more ranges than pixel rows the
            // stripe is 0 and the box stays white.
            const int stripe = (h - 4) / static_cast<int>(ranges.size());
            for (size_t k = 0; k < ranges.size(); ++k)
            {
                dc.SetPen(wxPen(ranges[k].colour));
                dc.SetBrush(wxBrush(ranges[k].colour));
                if (stripe > 0)
                    dc.DrawRectangle(x + 1, top + 1 + static_cast<int>(k) * stripe, 24, stripe);
            }
        }
        DrawGraphText(dc, m_texts, s.first, x + 27, top - 1);
        x += nameWidth + 33;
    }
    return kLegendHeight;
}

void CLineGraph::DrawLabels(wxDC& dc, const wxSize& size)
{
    // centred on its tick, but never past the client's right edge ("512 Tone")
    auto centred = [&](const wxString& text, int tick) {
        const int w = dc.GetTextExtent(text).x;
        return std::max(std::min(tick - w / 2, size.x - w), 0);
    };
    const std::vector<wxString> tones = ToneLabels(kTones, m_toneGrid.divisions);
    const std::vector<wxString> frequencies = FrequencyLabels(kTones, m_toneGrid.divisions, kKhzPerTone);
    const int below = m_plot.GetBottom() + 1 + 4;
    for (int i = 0; i <= m_toneGrid.divisions; ++i)
    {
        const int tick = m_plot.x + i * m_toneGrid.step;
        DrawGraphText(dc, m_texts, tones[i], centred(tones[i], tick), 0);
        DrawGraphText(dc, m_texts, frequencies[i], centred(frequencies[i], tick), below);
    }

    // The first series in name order on each axis supplies its labels. Other series on that axis
    // are still scaled by their own maximum, so the labels fit them only if the maxima are equal.
    const CLineSeries* left = nullptr;
    const CLineSeries* right = nullptr;
    for (const auto& s : m_series)
    {
        if (!left && s.second.m_style.m_axis == CLineSeriesStyle::AXIS_LEFT)
            left = &s.second;
        if (!right && s.second.m_style.m_axis == CLineSeriesStyle::AXIS_RIGHT)
            right = &s.second;
    }
    const int bottom = m_plot.GetBottom() + 1;
    for (const CLineSeries* axis : {left, right})
    {
        if (!axis)
            continue;
        const bool isRight = axis == right;
        const std::vector<wxString> labels =
            LineValueLabels(axis->m_maximum, m_valueGrid.divisions, m_valueUnit, isRight);
        // Starts at 1 because entry 0 would sit on the baseline, where the frequency labels begin.
        for (size_t i = 1; i < labels.size(); ++i)
        {
            const wxSize extent = dc.GetTextExtent(labels[i]);
            const int y = bottom - static_cast<int>(i) * m_valueGrid.step - extent.y / 2;
            // the left labels right-aligned, but inside the client (their leading blank
            // may reach past its edge)
            const int x = isRight ? m_plot.GetRight() + 1 : std::max(m_plot.x - 4 - extent.x, 0);
            DrawGraphText(dc, m_texts, labels[i], x, y);
        }
    }
}

void CLineGraph::DrawArea(wxDC& dc, const CLineSeries& series, const CLineSeries::Snapshot& shown)
{
    const std::vector<int>& values = shown.values;
    size_t count = std::min<size_t>(values.size(), kTones);
    // Trailing zeros are dropped so the area ends at the last tone that carries a value; zeros in
    // between stay as dips to the baseline.
    while (count > 0 && values[count - 1] == 0)
        --count;
    const int bottom = m_inner.GetBottom() + 1;
    wxColour colour = *wxGREEN;
    std::vector<wxPoint> polygon;
    // Closes the current run down to the baseline and fills it. More than 4 points means the
    // starting base point plus at least four tones; shorter runs are not drawn.
    auto flush = [&] {
        if (polygon.size() > 4)
        {
            polygon.emplace_back(polygon.back().x, bottom);
            dc.SetPen(wxPen(Darker(colour)));
            dc.SetBrush(wxBrush(colour));
            dc.DrawPolygon(static_cast<int>(polygon.size()), polygon.data());
        }
        polygon.clear();
    };
    for (size_t i = 0; i < count; ++i)
    {
        const int tone = static_cast<int>(i);
        const CLineSeriesStyle::ToneRange* range = series.m_style.FindRange(tone);
        // A tone outside every range continues in the current colour, and neighbouring ranges of
        // equal colour stay one polygon.
        if (range && range->colour != colour)
        {
            flush();
            colour = range->colour;
        }
        const int x = ToneX(tone) + 1;
        if (polygon.empty())
            polygon.emplace_back(x, bottom);
        polygon.emplace_back(x, bottom - HeightOf(values[i], series.m_maximum) - 1);
    }
    flush();
}

// Unlike the area, a line keeps its trailing zeros and runs along the baseline to the last value.
void CLineGraph::DrawLine(wxDC& dc, const CLineSeries& series, const CLineSeries::Snapshot& shown)
{
    const std::vector<int>& values = shown.values;
    const size_t count = std::min<size_t>(values.size(), kTones);
    const int bottom = m_inner.GetBottom() + 1;
    const int width = std::max(series.m_style.m_penWidth, 1);
    wxColour colour = *wxRED;
    std::vector<wxPoint> line;
    // Draws a run of at least three points. The next run starts afresh at its own first tone, so a
    // colour change leaves a gap of one segment.
    auto flush = [&] {
        if (line.size() > 2)
        {
            dc.SetPen(wxPen(colour, width));
            dc.DrawLines(static_cast<int>(line.size()), line.data());
        }
        line.clear();
    };
    for (size_t i = 0; i < count; ++i)
    {
        const int tone = static_cast<int>(i);
        const CLineSeriesStyle::ToneRange* range = series.m_style.FindRange(tone);
        if (range && range->colour != colour)
        {
            flush();
            colour = range->colour;
        }
        line.emplace_back(ToneX(tone), bottom - HeightOf(values[i], series.m_maximum) - 1);
    }
    flush();
}

void CLineGraph::Render(wxDC& dc, const wxSize& size)
{
    m_texts.clear();
    // Read once, so that all series are judged against the same clock hour within one paint.
    const int64_t now = m_clock();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(GetBackgroundColour()));
    dc.DrawRectangle(0, 0, size.x, size.y);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.SetTextForeground(*wxBLACK);
    dc.SetFont(m_font);

    const int textHeight = dc.GetTextExtent(wxS("R")).y;
    const int legendHeight = DrawLegend(dc, size);
    // The height left after a text line above and below the plot, the legend and the margins
    // decides the number of value divisions.
    m_valueGrid = ChooseGridCapped(size.y - 2 * textHeight - legendHeight - 14, {64, 32, 20, 16, 10, 8, 5, 4, 2, 1},
                                   10, kValueCap);
    m_toneGrid = ChooseGridCapped(size.x - 40, {64, 32, 16, 8, 4, 2, 1}, 40, kTones);
    // The size is a whole number of grid steps, so it can be smaller than the space available, and
    // the outer grid lines fall exactly on the border.
    m_plot = wxRect(kPlotLeft, kPlotTop, m_toneGrid.divisions * m_toneGrid.step,
                    m_valueGrid.divisions * m_valueGrid.step);
    // the border on the grid's outer lines
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawRectangle(m_plot.x, m_plot.y, m_plot.width + 1, m_plot.height + 1);
    DrawLabels(dc, size);

    // Excludes the border lines: a plot 512 wide at x 20 has borders at 20 and 532, and an inner
    // part from 21 to 531.
    m_inner = wxRect(m_plot.x + 1, m_plot.y + 1, m_plot.width - 1, m_plot.height - 1);
    // A window this small still gets its border and labels; returning here comes before the
    // clipping region is set, so none is left behind.
    if (m_inner.width <= 1 || m_inner.height <= 1)
        return;
    dc.SetClippingRegion(m_inner);
    // Two passes put every line above every area, whatever the name order of the series.
    for (int kind : {CLineSeriesStyle::KIND_AREA, CLineSeriesStyle::KIND_LINE})
        for (const auto& s : m_series)
            if (s.second.m_style.m_kind == kind)
                if (const CLineSeries::Snapshot* shown = s.second.ShownSnapshot(now))
                {
                    if (kind == CLineSeriesStyle::KIND_AREA)
                        DrawArea(dc, s.second, *shown);
                    else
                        DrawLine(dc, s.second, *shown);
                }

    // Drawn after the series so that filled areas do not cover the grid. The outer lines are
    // skipped because the border already shows them.
    dc.SetPen(wxPen(*wxBLACK, 1, wxPENSTYLE_DOT));
    const int left = m_plot.x, right = m_plot.x + m_plot.width;
    const int top = m_plot.y, bottom = m_plot.y + m_plot.height;
    for (int i = 1; i < m_valueGrid.divisions; ++i)
        dc.DrawLine(left, bottom - i * m_valueGrid.step, right, bottom - i * m_valueGrid.step);
    for (int i = 1; i < m_toneGrid.divisions; ++i)
        dc.DrawLine(right - i * m_toneGrid.step, top, right - i * m_toneGrid.step, bottom);
    dc.DestroyClippingRegion();
}

void CLineGraph::OnPaint(wxPaintEvent&)
{
    // Created outside the try block, so the paint event is answered even when Render throws; an
    // exception must not escape into the event loop.
    wxAutoBufferedPaintDC dc(this);
    try
    {
        Render(dc, GetClientSize());
    }
    catch (...)
    {
    }
}

void CLineGraph::OnSize(wxSizeEvent& event)
{
    // The grid divisions depend on the client size, so the whole control is redrawn, not just the
    // newly exposed part.
    Refresh();
    event.Skip();
}

void CLineGraph::OnTimer(wxTimerEvent&)
{
    // Time alone can change the picture: when the clock hour turns, a series vanishes until it
    // gets a new snapshot.
    Refresh();
}
