#pragma once

#include "core/portforwardrule.h"
#include "pages/portforwardruleform.h"

#include <wx/dialog.h>

#include <vector>

class wxBoxSizer;
class wxChoice;
class wxRadioButton;
class wxStaticText;
class wxTextCtrl;

// Edits one port-forwarding rule: name (fixed when editing), protocol, a single port or
// a range, the target address and port. OK is enabled only for entries that can form a
// rule.
class CPortForwardRuleEditDlg : public wxDialog
{
public:
    enum { ID_PROTOCOL = 8205, ID_FROM_PORT = 8206, ID_TO_PORT = 8209, ID_SINGLE = 8212, ID_RANGE = 8213 };

    // rule: the caller's rule, shown and later filled by TransferToRule; rules: all
    // rules of the page.
    CPortForwardRuleEditDlg(wxWindow* parent, CPortForwardRule& rule, const std::vector<CPortForwardRule>& rules,
                            bool newRule);

    // The controls into the rule.
    void TransferToRule();
    // What the controls hold.
    CPortForwardRuleForm GetForm() const;
    bool CanAccept() const { return GetForm().CanAccept(); }

    wxTextCtrl* GetNameField() const { return m_name; }
    wxChoice* GetProtocolChoice() const { return m_protocol; }
    wxTextCtrl* GetFromPortField() const { return m_fromPort; }
    wxTextCtrl* GetRangeEndField() const { return m_rangeEnd; }
    wxTextCtrl* GetTargetIPField() const { return m_targetIP; }
    wxTextCtrl* GetToPortField() const { return m_toPort; }
    wxRadioButton* GetSingleRadio() const { return m_single; }
    wxRadioButton* GetRangeRadio() const { return m_range; }
    // Whether the "-" and the range end are shown.
    bool IsRangeShown() const;

private:
    // Shows the range end only in range mode.
    void UpdatePortMode();
    void OnPortMode(wxCommandEvent& event);
    void OnUpdateOk(wxUpdateUIEvent& event);

    CPortForwardRule& m_rule;
    const std::vector<CPortForwardRule>& m_rules;
    bool m_newRule;
    wxString m_fromText, m_rangeText, m_toText;
    wxTextCtrl* m_name = nullptr;
    wxTextCtrl* m_fromPort = nullptr;
    wxTextCtrl* m_rangeEnd = nullptr;
    wxTextCtrl* m_targetIP = nullptr;
    wxTextCtrl* m_toPort = nullptr;
    wxChoice* m_protocol = nullptr;
    wxRadioButton* m_single = nullptr;
    wxRadioButton* m_range = nullptr;
    wxStaticText* m_dash = nullptr;
    wxBoxSizer* m_portRow = nullptr;

    wxDECLARE_EVENT_TABLE();
};
