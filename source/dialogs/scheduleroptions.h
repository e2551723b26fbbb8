#pragma once

#include "core/macentry.h"

#include <wx/panel.h>

#include <string>

class CPropertyStorage;
class CSchedulerCtrl;
class wxCheckBox;
class wxUpdateUIEvent;

// The "Scheduler" options page: the switch of the scheduled router reboot over the week
// grid of its hours. A passive page: the options dialog fills it from the settings and
// writes it back after OK.
class CSchedulerOptions : public wxPanel
{
public:
    enum
    {
        ID_ENABLE = 15555,
        ID_GRID = 15556
    };

    explicit CSchedulerOptions(wxWindow* parent);

    // The marked hours as 168 characters '0'/'1', Sunday 00:00 first.
    std::string GetSchedule() const;
    // All hours off, then those of a text of exactly 168 characters that are '1'.
    void SetSchedule(const std::string& text);

    bool IsRebootEnabled() const;
    void SetRebootEnabled(bool on);

    // "sched_reboot_enbl" and "sched_reboot" in and out.
    void LoadSettings(const CPropertyStorage& store);
    void SaveSettings(CPropertyStorage& store) const;

    wxCheckBox* GetEnableBox() const { return m_enable; }
    CSchedulerCtrl* GetGrid() const { return m_grid; }

private:
    void OnUpdateGrid(wxUpdateUIEvent& event);

    wxCheckBox* m_enable;
    CSchedulerCtrl* m_grid;
    CMACEntry m_week{false};
};
