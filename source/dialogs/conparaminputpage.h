#pragma once

#include <wx/wizard.h>

class CConectWizard;
class wxCheckBox;
class wxFlexGridSizer;
class wxTextCtrl;

// The wizard's telnet page: user and password, and behind "Advanced settings" the
// enabler request sent before connecting, the login prompt and the shell command.
// Finish stores the values and tests the login with them.
class CConParamInputPage : public wxWizardPageSimple
{
public:
    explicit CConParamInputPage(CConectWizard* wizard);

    bool TransferDataFromWindow() override;

    // Shows or hides the enabler, login prompt and shell command rows.
    void ShowAdvanced(bool show);
    bool IsAdvancedShown() const;

    wxCheckBox* GetEnablerCheck() const { return m_enabler; }
    wxTextCtrl* GetRequestCtrl() const { return m_request; }
    wxTextCtrl* GetLoginPromptCtrl() const { return m_loginPrompt; }
    wxTextCtrl* GetUserCtrl() const { return m_user; }
    wxTextCtrl* GetPasswordCtrl() const { return m_password; }
    wxTextCtrl* GetShellCtrl() const { return m_shell; }
    wxCheckBox* GetAdvancedCheck() const { return m_advanced; }

private:
    void OnAdvanced(wxCommandEvent& event);

    CConectWizard* m_wizard;
    wxFlexGridSizer* m_grid = nullptr;
    wxCheckBox* m_enabler = nullptr;
    wxTextCtrl* m_request = nullptr;
    wxWindow* m_loginPromptLabel = nullptr;
    wxTextCtrl* m_loginPrompt = nullptr;
    wxTextCtrl* m_user = nullptr;
    wxTextCtrl* m_password = nullptr;
    wxWindow* m_shellLabel = nullptr;
    wxTextCtrl* m_shell = nullptr;
    wxCheckBox* m_advanced = nullptr;
};
