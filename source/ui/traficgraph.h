#pragma once

#include "ui/graphclock.h"
#include "ui/graphmath.h"
#include "ui/graphsize.h"
#include "ui/graphtext.h"
#include "ui/traficseries.h"

#include <wx/font.h>
#include <wx/panel.h>
#include <wx/timer.h>

#include <map>
#include <vector>

// The bandwidth graph: the byte counters of every router interface, and for the shown
// one the receive and send rates in bits per second as two filled areas over a sliding
// window, with rate and time labels. Repaints every second.
class CTraficGraph : public wxPanel, public CGraphSize
{
public:
    explicit CTraficGraph(wxWindow* parent);
    ~CTraficGraph() override;

    // CGraphSize: 80 pixels, more after a paint whose value labels needed them.
    int GetLeftMargin() override { return m_leftMargin; }

    void AddRecvSample(const wxString& interfaceName, uint64_t counter, int64_t time);
    void AddTransmSample(const wxString& interfaceName, uint64_t counter, int64_t time);
    void SetRecvColour(const wxColour& colour);
    void SetTransmColour(const wxColour& colour);
    const wxColour& GetRecvColour() const { return m_recvColour; }
    const wxColour& GetTransmColour() const { return m_transmColour; }
    void SetShownInterface(const wxString& interfaceName);
    const wxString& GetShownInterface() const { return m_shown; }
    void SetTimeRange(int seconds);
    int GetTimeRange() const { return m_timeRange; }

    // The newest counter of the shown interface ("1.5 KiB"), and its current rate ("2.4 kbit/s").
    wxString GetTotalRecvText() const;
    wxString GetTotalTransmText() const;
    wxString GetRecvRateText() const;
    wxString GetTransmRateText() const;
    // A counter of 0 at the current time in every series (the link was reset).
    void AddZeroSamples();

    void Render(wxDC& dc, const wxSize& size);
    void SetClock(GraphClock clock) { m_clock = std::move(clock); }

    // The outline of a series' area on a plot (its right and bottom edges inside it):
    // the rate of each pair whose counter did not drop, back over the window.
    static std::vector<wxPoint> AreaOutline(const GraphSamples& samples, const wxRect& plot, int64_t window,
                                            uint64_t axisMax, int64_t now);

    const std::map<wxString, CTraficSeries>& GetRecvSeries() const { return m_recv; }
    const std::map<wxString, CTraficSeries>& GetTransmSeries() const { return m_transm; }
    const CGridDivision& GetValueGrid() const { return m_valueGrid; }
    const CGridDivision& GetTimeGrid() const { return m_timeGrid; }
    uint64_t GetAxisMaximum() const { return m_axisMaximum; }
    const wxRect& GetPlotRect() const { return m_plot; }
    const GraphTexts& GetDrawnTexts() const { return m_texts; }

    static const int kLeftMargin = 80;

private:
    const CTraficSeries* Shown(const std::map<wxString, CTraficSeries>& series) const;
    void Add(std::map<wxString, CTraficSeries>& series, const wxString& interfaceName, uint64_t counter,
             int64_t time);
    void DrawArea(wxDC& dc, const CTraficSeries* series, const wxColour& colour, int64_t now);
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnTimer(wxTimerEvent& event);

    std::map<wxString, CTraficSeries> m_recv, m_transm;
    wxString m_shown;
    int m_timeRange = 120;
    wxColour m_recvColour, m_transmColour;
    wxTimer m_timer;
    GraphClock m_clock;
    wxFont m_font;

    CGridDivision m_valueGrid, m_timeGrid;
    uint64_t m_axisMaximum = 1024;
    int m_leftMargin = kLeftMargin;
    wxRect m_plot;
    GraphTexts m_texts;
};
