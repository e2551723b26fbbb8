/*
 * Builds a panel with two vertical percent sliders and a bar that shows the resulting colours. The
 * page sets a starting pair through SetLevels; from then on each scroll event of either slider
 * runs OnScroll, which reads both sliders, raises the alarm if needed and passes the pair to the
 * preview and to the kept levels. The getters return those kept levels, not the slider positions.
 */
#include "dialogs/levelchooser.h"

#include "ui/statusctrl.h"

#include <wx/gbsizer.h>
#include <wx/intl.h>
#include <wx/slider.h>
#include <wx/stattext.h>

#include <algorithm>

namespace
{
wxSlider* MakeSlider(wxWindow* parent, int id)
{
    // A vertical slider has its minimum at the top by default; wxSL_INVERSE puts 100 there, so a
    // higher level sits higher.
    auto* slider = new wxSlider(parent, id, 50, 0, 100, wxDefaultPosition, wxSize(60, 200),
                                wxSL_VERTICAL | wxSL_INVERSE | wxSL_LABELS | wxSL_MIN_MAX_LABELS | wxSL_VALUE_LABEL,
                                wxDefaultValidator, wxS("slider"));
    // Wide enough for its "100" and value labels.
    slider->SetMinSize(wxSize(std::max(60, slider->GetBestSize().x), 200));
    return slider;
}
} // namespace

CLevelChooser::CLevelChooser(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, wxS("panel"))
{
    auto* sizer = new wxGridBagSizer(10, 10);
    const wxString labels[] = {_("Warning(%):"), _("Alarm(%):"), _("Preview")};
    for (int column = 0; column < 3; ++column)
        sizer->Add(new wxStaticText(this, wxID_ANY, labels[column]), wxGBPosition(0, column), wxDefaultSpan,
                   wxALIGN_CENTER);
    m_warningSlider = MakeSlider(this, ID_WARNING);
    m_alarmSlider = MakeSlider(this, ID_ALARM);
    m_preview = new CStatusCtrl(this, wxDefaultPosition, wxSize(60, 200));
    m_preview->SetMinSize(wxSize(60, 200));
    m_preview->SetPercent(100);
    m_preview->SetMenuHost(this);
    sizer->Add(m_warningSlider, wxGBPosition(1, 0), wxDefaultSpan, wxEXPAND);
    sizer->Add(m_alarmSlider, wxGBPosition(1, 1), wxDefaultSpan, wxEXPAND);
    sizer->Add(m_preview, wxGBPosition(1, 2), wxDefaultSpan, wxEXPAND);
    SetSizer(sizer);

    // A slider reports keys, page steps and dragging as separate event types, so each is bound;
    // THUMBTRACK keeps the preview moving during a drag.
    for (const auto& type : {wxEVT_SCROLL_TOP, wxEVT_SCROLL_BOTTOM, wxEVT_SCROLL_LINEUP, wxEVT_SCROLL_LINEDOWN,
                             wxEVT_SCROLL_PAGEUP, wxEVT_SCROLL_PAGEDOWN, wxEVT_SCROLL_THUMBTRACK,
                             wxEVT_SCROLL_THUMBRELEASE, wxEVT_SCROLL_CHANGED})
    {
        m_warningSlider->Bind(type, &CLevelChooser::OnScroll, this);
        m_alarmSlider->Bind(type, &CLevelChooser::OnScroll, this);
    }
}

void CLevelChooser::SetLevels(uint8_t warning, uint8_t alarm)
{
    m_warning = warning;
    m_alarm = alarm;
    // wxSlider::SetValue sends no scroll event, so OnScroll does not run here and the pair is kept
    // as given.
    m_warningSlider->SetValue(warning);
    m_alarmSlider->SetValue(alarm);
    m_preview->OnWarningLevel(warning);
    m_preview->OnAlarmLevel(alarm);
}

void CLevelChooser::OnScroll(wxScrollEvent& event)
{
    event.Skip();
    const int warning = m_warningSlider->GetValue();
    int alarm = m_alarmSlider->GetValue();
    // The alarm level never stays below the warning level.
    if (alarm < warning)
    {
        // With warning dragged to 70 and alarm at 60, alarm moves up to 70; alarm dragged down to
        // 60 under a warning of 70 jumps back to 70.
        m_alarmSlider->SetValue(warning);
        alarm = warning;
    }
    m_preview->OnWarningLevel(static_cast<uint8_t>(warning));
    m_preview->OnAlarmLevel(static_cast<uint8_t>(alarm));
    m_warning = static_cast<uint8_t>(warning);
    m_alarm = static_cast<uint8_t>(alarm);
}
