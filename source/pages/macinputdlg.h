#pragma once

#include <wx/dialog.h>

class CMACEntry;
class CSchedulerCtrl;
class wxCheckBox;
class wxTextCtrl;

// Types in one MAC address and, for the White List, the week in which it has access.
// OK only for an address IsMACAddressText accepts; the grid only while scheduling is on
// (it edits the entry's week in place).
class CMACInputDlg : public wxDialog
{
public:
    enum { ID_SCHEDULE = 13001, ID_GRID = 13002 };

    // In edit mode the address cannot be changed. The entry belongs to the caller.
    CMACInputDlg(bool withSchedule, CMACEntry& entry, bool editMode);

    // Modal; after OK the address (and the scheduling flag) go into the entry. True
    // after OK.
    bool Run();
    // The fields into the entry, as after OK.
    void Accept();

    wxTextCtrl* GetMACField() const { return m_mac; }
    wxCheckBox* GetScheduleCheck() const { return m_schedule; }
    CSchedulerCtrl* GetGrid() const { return m_grid; }

private:
    void OnUpdateOk(wxUpdateUIEvent& event);
    void OnUpdateGrid(wxUpdateUIEvent& event);

    bool m_withSchedule;
    CMACEntry& m_entry;
    wxTextCtrl* m_mac = nullptr;
    wxCheckBox* m_schedule = nullptr;
    CSchedulerCtrl* m_grid = nullptr;

    wxDECLARE_EVENT_TABLE();
};
