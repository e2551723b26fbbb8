#pragma once

#include "ui/graphclock.h"
#include "ui/graphmath.h"
#include "ui/graphtext.h"
#include "ui/lineseries.h"

#include <wx/font.h>
#include <wx/panel.h>
#include <wx/timer.h>

#include <map>
#include <vector>

// Per-tone values of an ADSL line (bits per tone, signal-to-noise ratio) over the tones,
// with tone numbers and frequencies below and up to two value axes; each series shows its
// newest snapshot of the current clock hour. Repaints every second.
class CLineGraph : public wxPanel
{
public:
    explicit CLineGraph(wxWindow* parent);
    ~CLineGraph() override;

    // Defines a series or replaces its style and maximum (its snapshots stay).
    void SetSeriesStyle(const wxString& series, const CLineSeriesStyle& style, int maximum);
    // A snapshot of one value per tone, stamped now; ignored for an undefined series.
    void AddSnapshot(const wxString& series, const std::vector<int>& values);

    void Render(wxDC& dc, const wxSize& size);
    void SetClock(GraphClock clock) { m_clock = std::move(clock); }

    const std::map<wxString, CLineSeries>& GetSeries() const { return m_series; }
    const CGridDivision& GetValueGrid() const { return m_valueGrid; }
    const CGridDivision& GetToneGrid() const { return m_toneGrid; }
    // The plot inside its border, where the series are drawn.
    const wxRect& GetInnerPlot() const { return m_inner; }
    const GraphTexts& GetDrawnTexts() const { return m_texts; }
    // The x of a tone on the inner plot.
    int ToneX(int tone) const;

    static const int kTones = 512;
    static const int kValueCap = 16;
    static constexpr double kKhzPerTone = 4.3125;

    wxString m_valueUnit;

private:
    int DrawLegend(wxDC& dc, const wxSize& size);
    void DrawLabels(wxDC& dc, const wxSize& size);
    void DrawArea(wxDC& dc, const CLineSeries& series, const CLineSeries::Snapshot& shown);
    void DrawLine(wxDC& dc, const CLineSeries& series, const CLineSeries::Snapshot& shown);
    int HeightOf(int value, int maximum) const;
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnTimer(wxTimerEvent& event);

    std::map<wxString, CLineSeries> m_series;
    wxTimer m_timer;
    GraphClock m_clock;
    wxFont m_font;

    CGridDivision m_valueGrid, m_toneGrid;
    wxRect m_plot, m_inner;
    GraphTexts m_texts;
};
