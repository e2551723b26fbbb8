#pragma once

#include "core/property.h"

#include <wx/panel.h>
#include <wx/string.h>

class wxComboBox;
class wxCommandEvent;

// The reactions to the warning and the alarm level of one resource, each picked from a
// list of what that resource offers. The record's scripts pass through unchanged.
class CReactionChooser : public wxPanel
{
public:
    enum
    {
        ID_WARNING = 11000,
        ID_ALARM = 11001
    };

    CReactionChooser(wxWindow* parent, cPanelType type);

    // Kept codes; each list selects the entry of its code, or stays as it is when it
    // has none (a code the list does not offer is still kept and given back).
    void SetReactions(int warning, int alarm);
    int GetWarningReaction() const { return m_warning; }
    int GetAlarmReaction() const { return m_alarm; }

    void SetScripts(const wxString& warning, const wxString& alarm);
    wxString GetWarningScript() const { return m_warningScript; }
    wxString GetAlarmScript() const { return m_alarmScript; }

    wxComboBox* GetWarningList() const { return m_warningList; }
    wxComboBox* GetAlarmList() const { return m_alarmList; }

private:
    void OnSelected(wxCommandEvent& event);

    int m_warning = REACT_NONE;
    int m_alarm = REACT_NONE;
    wxComboBox* m_warningList;
    wxComboBox* m_alarmList;
    wxString m_warningScript;
    wxString m_alarmScript;
};
