#pragma once

#include "logic/iguibind.h"

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/font.h>
#include <wx/panel.h>

#include <cstdint>

class IStatusMenuHost;

// A vertical LED bar of one resource's percentage against its warning and alarm levels,
// with the percentage written under it.
class CStatusCtrl : public wxPanel, public IGUIBind
{
public:
    CStatusCtrl(wxWindow* parent, const wxPoint& position, const wxSize& size);

    virtual unsigned GetMaximum() const { return m_maximum; }
    // Stores the percent, 100 when larger, and repaints.
    virtual void SetPercent(uint8_t percent);

    // IGUIBind
    void OnMaximum(unsigned maximum) override;
    void OnValue(unsigned value) override;
    void OnWarningLevel(uint8_t percent) override;
    void OnAlarmLevel(uint8_t percent) override;

    uint8_t GetPercent() const { return m_value; }
    uint8_t GetWarningLevel() const { return m_warning; }
    uint8_t GetAlarmLevel() const { return m_alarm; }
    // The colour of a lit row from the threshold t up, and of the text for a value.
    static wxColour RowColour(double threshold, uint8_t warning, uint8_t alarm);
    static wxColour TextColour(uint8_t value, uint8_t warning, uint8_t alarm);

    void Render(wxDC& dc, const wxSize& size);
    // Where the right click goes; by default the application's top window when it is a
    // status-menu host. Not owned.
    void SetMenuHost(IStatusMenuHost* host) { m_menuHost = host; }

private:
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnRightDown(wxMouseEvent& event);

    uint8_t m_value = 0;
    uint8_t m_warning = 66;
    uint8_t m_alarm = 90;
    unsigned m_maximum = 0;
    IStatusMenuHost* m_menuHost = nullptr;
    wxFont m_font;
    wxBitmap m_darkSegment;
};
