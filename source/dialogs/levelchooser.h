#pragma once

#include "ui/istatusmenuhost.h"

#include <wx/panel.h>

#include <cstdint>

class CStatusCtrl;
class wxScrollEvent;
class wxSlider;

// The warning and alarm levels of one resource, in percent, on two sliders beside a
// full bar that previews the colours the two levels give.
class CLevelChooser : public wxPanel, private IStatusMenuHost
{
public:
    enum
    {
        ID_WARNING = 11000,
        ID_ALARM = 11001
    };

    explicit CLevelChooser(wxWindow* parent);

    // Kept levels, sliders and preview at once, as the page is filled.
    void SetLevels(uint8_t warning, uint8_t alarm);
    uint8_t GetWarningLevel() const { return m_warning; }
    uint8_t GetAlarmLevel() const { return m_alarm; }

    wxSlider* GetWarningSlider() const { return m_warningSlider; }
    wxSlider* GetAlarmSlider() const { return m_alarmSlider; }
    CStatusCtrl* GetPreview() const { return m_preview; }

private:
    void OnScroll(wxScrollEvent& event);
    // The preview offers no menu of the main window.
    void ShowStatusPopupMenu(const wxPoint&, wxWindow*) override {}

    uint8_t m_warning = 50;
    uint8_t m_alarm = 50;
    wxSlider* m_warningSlider;
    wxSlider* m_alarmSlider;
    CStatusCtrl* m_preview;
};
