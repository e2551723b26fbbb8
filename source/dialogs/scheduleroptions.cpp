/*
 * Edits the switch and the weekly hours of the scheduled reboot and moves both between the
 * controls and a property store. The hours live in m_week, which the grid works on directly, so
 * GetSchedule only turns that member into text.
 */
#include "dialogs/scheduleroptions.h"

#include "core/propertystorage.h"
#include "ui/schedulerctrl.h"

#include <wx/checkbox.h>
#include <wx/intl.h>
#include <wx/sizer.h>

CSchedulerOptions::CSchedulerOptions(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, wxS("panel"))
{
    m_enable = new wxCheckBox(this, ID_ENABLE, _("Enable scheduled router reboot"));
    // The grid is given the address of the page's own bits and keeps no second copy that would
    // need syncing.
    m_grid = new CSchedulerCtrl(this, ID_GRID, &m_week.m_schedule);
    m_grid->SetOnColour(wxColour(250, 0, 0));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_enable, 0, wxALL, 5);
    sizer->Add(m_grid, 0, wxALL, 5);
    SetSizer(sizer);
    // The grid follows the check box through update events, so SetRebootEnabled need not enable
    // it.
    Bind(wxEVT_UPDATE_UI, &CSchedulerOptions::OnUpdateGrid, this, ID_GRID);
}

std::string CSchedulerOptions::GetSchedule() const
{
    return ScheduleToText(m_week);
}

void CSchedulerOptions::SetSchedule(const std::string& text)
{
    // Cleared first, so that a text that is not accepted does not leave the former hours marked.
    m_week.m_schedule.reset();
    ScheduleFromText(m_week, text);
    m_grid->Refresh();
}

bool CSchedulerOptions::IsRebootEnabled() const
{
    return m_enable->GetValue();
}

void CSchedulerOptions::SetRebootEnabled(bool on)
{
    m_enable->SetValue(on);
}

void CSchedulerOptions::LoadSettings(const CPropertyStorage& store)
{
    SetRebootEnabled(store.GetBool("sched_reboot_enbl", false));
    SetSchedule(store.GetSchedReboot());
}

void CSchedulerOptions::SaveSettings(CPropertyStorage& store) const
{
    store.SetBool("sched_reboot_enbl", IsRebootEnabled());
    store.SetStringA("sched_reboot", GetSchedule());
}

void CSchedulerOptions::OnUpdateGrid(wxUpdateUIEvent& event)
{
    event.Enable(m_enable->GetValue());
}
