#pragma once

#include "core/conparams.h"

#include <wx/wizard.h>

#include <functional>
#include <memory>

class CConParamInputPage;
class CRouterAddressInputPage;
class CSSHParamInputPage;
class ILink;

// Sets up the router connection: address, protocol and port, then the telnet or SSH
// credentials. Next checks that the address answers; Finish logs in with the entered
// values and shows the session's transcript when that fails. Stores nothing itself.
class CConectWizard : public wxWizard
{
public:
    enum
    {
        ID_PROTOCOL = 14768,
        ID_USE_SSH_KEYS = 14769,
        ID_PUBLIC_KEY_BROWSE = 14770,
        ID_PRIVATE_KEY_BROWSE = 14771,
        ID_ADVANCED = 14772
    };

    // What the wizard opens besides its pages; tests answer them instead of a user.
    struct Hooks
    {
        // A message box: the button pressed (wxID_OK, wxYES, wxNO ...).
        std::function<int(const wxString& text, const wxString& caption, long style)> message;
        // The connection-problem window; kind 0 telnet, 1 SSH.
        std::function<void(int kind, int code, const wxString& message, const wxString& transcript)> problem;
        // The file chooser titled title: the chosen path, empty when cancelled.
        std::function<wxString(const wxString& title, const wxString& current)> chooseFile;
        // The router link of the login test.
        std::function<std::unique_ptr<ILink>()> link;
        // The PC's default gateway, proposed when the record has no router address.
        std::function<std::string()> defaultGateway;
    };

    // imagesDir: the folder of the side picture, ending in '/'.
    CConectWizard(wxWindow* parent, const wxString& imagesDir);
    ~CConectWizard() override;

    // A hook left empty keeps the wizard's own dialog.
    void SetHooks(const Hooks& hooks);

    // Runs the wizard on a copy of the record; Finish copies the result back. Throws
    // CRTException: RTE_CANCELLED on Cancel (the record unchanged), RTE_NO_MEMORY when a
    // page cannot be made. Run once per wizard.
    void Run(CConParams& params);

    CConParams GetConParams() const { return m_params; }
    void SetConParams(const CConParams& params) { m_params = params; }

    // Whether the working record's address accepts a connection and sends something.
    bool ProbeHost();
    // Logs in with the working record; on failure the message, the session's transcript
    // and the error code (0 for a failure that is not the link's).
    bool TestLogin(wxString& message, wxString& transcript, int& code);

    // The hooks, for the pages.
    int ShowMessage(const wxString& text, const wxString& caption, long style);
    void ShowProblem(int kind, int code, const wxString& message, const wxString& transcript);
    wxString ChooseFile(const wxString& current);
    std::string GetDefaultGateway() const;

    CRouterAddressInputPage* GetAddressPage() const { return m_addressPage; }
    CConParamInputPage* GetTelnetPage() const { return m_telnetPage; }
    CSSHParamInputPage* GetSshPage() const { return m_sshPage; }

private:
    // Back shows the previous page without the page's checks.
    void OnBack(wxCommandEvent& event);
    void CreatePages();

    CConParams m_params;
    Hooks m_hooks;
    CRouterAddressInputPage* m_addressPage = nullptr;
    CConParamInputPage* m_telnetPage = nullptr;
    CSSHParamInputPage* m_sshPage = nullptr;

    wxDECLARE_EVENT_TABLE();
};
