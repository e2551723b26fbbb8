#pragma once

#include <wx/wizard.h>

class CConectWizard;
class wxChoice;
class wxTextCtrl;

// The wizard's first page: protocol, router address and port. Next checks the values
// and that the address answers, then goes on to the telnet or the SSH page.
class CRouterAddressInputPage : public wxWizardPageSimple
{
public:
    explicit CRouterAddressInputPage(CConectWizard* wizard);

    // The pages that follow: telnet by default, SSH for the SSH protocol.
    void SetFollowingPages(wxWizardPage* telnet, wxWizardPage* ssh);
    bool TransferDataFromWindow() override;

    int GetProtocol() const;
    void SetProtocol(int proto);
    wxChoice* GetProtocolCtrl() const { return m_protocol; }
    wxTextCtrl* GetHostCtrl() const { return m_host; }
    wxTextCtrl* GetPortCtrl() const { return m_port; }

private:
    void OnProtocol(wxCommandEvent& event);
    void OnPortChar(wxKeyEvent& event);

    CConectWizard* m_wizard;
    wxChoice* m_protocol = nullptr;
    wxTextCtrl* m_host = nullptr;
    wxTextCtrl* m_port = nullptr;
    wxWizardPage* m_telnetPage = nullptr;
    wxWizardPage* m_sshPage = nullptr;
};
