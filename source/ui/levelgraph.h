#pragma once

#include "ui/graphclock.h"
#include "ui/graphmath.h"
#include "ui/graphtext.h"
#include "ui/levelband.h"
#include "ui/levelseries.h"

#include <wx/font.h>
#include <wx/panel.h>
#include <wx/timer.h>

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

class CGraphSize;

// The time-series graph of the pages: named series drawn as curves or as per-second
// rate bars over a sliding window, with background bands, a value axis with a unit, a
// time axis with relative and clock labels, and a legend. Repaints every second.
class CLevelGraph : public wxPanel
{
public:
    enum Style
    {
        STYLE_CURVE = 0,
        STYLE_RATE = 2
    };
    enum LegendPosition
    {
        LEGEND_BELOW = 0,
        LEGEND_RIGHT = 1
    };

    CLevelGraph(wxWindow* parent, int style, int legendPosition);
    ~CLevelGraph() override;

    void AddValue(const wxString& series, uint64_t value, int64_t time);
    // As AddValue, but a zero value makes no new series.
    void AddValueIfNonZero(const wxString& series, uint64_t value, int64_t time);
    void RemoveSeries(const wxString& series);
    void SetSeriesColour(const wxString& series, const wxColour& colour);
    // Black when none was set.
    wxColour GetSeriesColour(const wxString& series) const;
    void SetBands(const std::vector<CLevelBand>& bands);
    void SetTimeRange(int seconds);
    int GetTimeRange() const { return m_timeRange; }
    // A sample of 0 at the current time in every series (the link was reset).
    void AddZeroSamples();

    // Draws the whole control on a device context of that size.
    void Render(wxDC& dc, const wxSize& size);

    // The current time and the width the sample lists are bounded by; tests set them.
    void SetClock(GraphClock clock) { m_clock = std::move(clock); }
    void SetWidthSource(std::function<int()> width) { m_width = std::move(width); }

    const std::map<wxString, CLevelSeries>& GetSeries() const { return m_series; }
    // The layout and the texts of the last paint.
    const CGridDivision& GetValueGrid() const { return m_valueGrid; }
    const CGridDivision& GetTimeGrid() const { return m_timeGrid; }
    uint64_t GetAxisMaximum() const { return m_axisMaximum; }
    const wxRect& GetPlotRect() const { return m_plot; }
    const GraphTexts& GetDrawnTexts() const { return m_texts; }

    // Written after each value label; the pages set their own.
    wxString m_unit;
    // The graph whose left margin this one copies; not owned.
    CGraphSize* m_marginProvider = nullptr;

private:
    void Add(const wxString& series, uint64_t value, int64_t time, bool ifNonZero);
    int64_t Now() const;
    wxString LegendFigure(const CLevelSeries& series) const;
    int DrawLegendBelow(wxDC& dc, const wxSize& size);
    int DrawLegendRight(wxDC& dc, const wxSize& size);
    void DrawTimeLabels(wxDC& dc, int64_t now);
    void DrawValueLabels(wxDC& dc);
    void DrawBands(wxDC& dc, const wxRect& inner);
    void DrawSeries(wxDC& dc, const wxRect& inner, const CLevelSeries& series, const wxColour& colour);
    void DrawGrid(wxDC& dc);
    int RatePenWidth() const;
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnTimer(wxTimerEvent& event);

    int m_style;
    int m_legendPosition;
    std::map<wxString, CLevelSeries> m_series;
    std::map<wxString, wxColour> m_colours;
    std::vector<CLevelBand> m_bands;
    int m_timeRange = 120;
    wxTimer m_timer;
    GraphClock m_clock;
    std::function<int()> m_width;
    wxFont m_normalFont, m_lightFont, m_boldFont;

    CGridDivision m_valueGrid, m_timeGrid;
    uint64_t m_axisMaximum = 10;
    wxRect m_plot;
    GraphTexts m_texts;
};
