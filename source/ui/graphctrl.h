#pragma once

#include "logic/iguibind.h"

#include <wx/panel.h>
#include <wx/timer.h>

#include <cstdint>
#include <deque>
#include <functional>

// The small scrolling history of one resource's percentage: sampled once a second from
// the first value on, as wide as the control.
class CGraphCtrl : public wxPanel, public IGUIBind
{
public:
    CGraphCtrl(wxWindow* parent, const wxPoint& position, const wxSize& size);
    ~CGraphCtrl() override;

    // IGUIBind
    void OnMaximum(unsigned maximum) override;
    void OnValue(unsigned value) override;

    virtual unsigned GetMaximum() const { return m_maximum; }
    // Stores the percentage (at most 100) and starts the sampling.
    virtual void SetPercent(uint8_t percent);

    uint8_t GetPercent() const { return m_percent; }
    const std::deque<uint8_t>& GetHistory() const { return m_history; }
    bool IsSampling() const { return m_timer.IsRunning(); }
    // One sampling step (the timer's): the current percentage is appended; the history
    // keeps one entry more than the width and shrinks by one a step when narrowed.
    void Sample();

    void Render(wxDC& dc, const wxSize& size);
    // The width the history is bounded by; tests set it.
    void SetWidthSource(std::function<int()> width) { m_width = std::move(width); }

private:
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnTimer(wxTimerEvent& event);

    uint8_t m_percent = 0;
    unsigned m_maximum = 0;
    std::deque<uint8_t> m_history; // oldest first
    wxTimer m_timer;
    std::function<int()> m_width;
};
