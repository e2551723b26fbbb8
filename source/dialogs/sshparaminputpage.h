#pragma once

#include <wx/wizard.h>

class CConectWizard;
class wxCheckBox;
class wxSizer;
class wxTextCtrl;

// The wizard's SSH page: user and password, or with "Use SSH Keys" the user, the two
// key files and the passphrase. Finish stores the values and tests the login with them.
class CSSHParamInputPage : public wxWizardPageSimple
{
public:
    explicit CSSHParamInputPage(CConectWizard* wizard);

    bool TransferDataFromWindow() override;

    // Shows the key group (on) or the password group.
    void UseKeys(bool on);
    bool IsUsingKeys() const;

    wxCheckBox* GetUseKeysCheck() const { return m_useKeys; }
    wxTextCtrl* GetUserCtrl() const { return m_user; }
    wxTextCtrl* GetPasswordCtrl() const { return m_password; }
    wxTextCtrl* GetKeyUserCtrl() const { return m_keyUser; }
    wxTextCtrl* GetPublicKeyCtrl() const { return m_publicKey; }
    wxTextCtrl* GetPrivateKeyCtrl() const { return m_privateKey; }
    wxTextCtrl* GetPassphraseCtrl() const { return m_passphrase; }

private:
    void OnUseKeys(wxCommandEvent& event);
    void OnBrowse(wxCommandEvent& event);

    CConectWizard* m_wizard;
    wxSizer* m_top = nullptr;
    wxSizer* m_passwordGroup = nullptr;
    wxSizer* m_keyGroup = nullptr;
    wxCheckBox* m_useKeys = nullptr;
    wxTextCtrl* m_user = nullptr;
    wxTextCtrl* m_password = nullptr;
    wxTextCtrl* m_keyUser = nullptr;
    wxTextCtrl* m_publicKey = nullptr;
    wxTextCtrl* m_privateKey = nullptr;
    wxTextCtrl* m_passphrase = nullptr;
};
