#pragma once

#include "logic/iguibind.h"

#include <wx/panel.h>

class CGraphCtrl;
class CStatusCtrl;

// One resource of the performance page: its level bar and its history, each in a box
// labelled with the title; the logic feeds both through this panel.
class CStatusPanel : public wxPanel, public IGUIBind
{
public:
    CStatusPanel(wxWindow* parent, const wxString& title, const wxSize& size);

    virtual unsigned GetMaximum() const;

    // IGUIBind: the maximum and the values to the bar and then the history, the levels
    // to the bar only.
    void OnMaximum(unsigned maximum) override;
    void OnValue(unsigned value) override;
    void OnWarningLevel(uint8_t percent) override;
    void OnAlarmLevel(uint8_t percent) override;

    CStatusCtrl* GetBar() const { return m_bar; }
    CGraphCtrl* GetHistory() const { return m_history; }

private:
    CStatusCtrl* m_bar = nullptr;
    CGraphCtrl* m_history = nullptr;
};
