#include "dialogs/conparaminputpage.h"

#include "core/conparams.h"
#include "dialogs/conectwizard.h"
#include "dialogs/wizardinput.h"
#include "dialogs/wizardtip.h"

#include <wx/checkbox.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

CConParamInputPage::CConParamInputPage(CConectWizard* wizard) : wxWizardPageSimple(wizard), m_wizard(wizard)
{
    const CConParams params = wizard->GetConParams();

    m_grid = new wxFlexGridSizer(5, 2, 10, 5);
    m_grid->SetFlexibleDirection(wxHORIZONTAL);
    m_grid->AddGrowableCol(1);

    m_enabler = new wxCheckBox(this, wxID_ANY, _("Netgear telnet enabler:"));
    m_enabler->SetValue(params.m_sendHttpRequest);
    m_grid->Add(m_enabler, 0, wxALIGN_CENTER_VERTICAL);
    m_request = new wxTextCtrl(this, wxID_ANY, params.m_httpRequest, wxDefaultPosition, wxSize(180, -1));
    m_grid->Add(m_request, 1, wxEXPAND);

    m_loginPromptLabel = new wxStaticText(this, wxID_ANY, _("Login prompt:"));
    m_grid->Add(m_loginPromptLabel, 0, wxALIGN_CENTER_VERTICAL);
    m_loginPrompt = new wxTextCtrl(this, wxID_ANY, params.m_loginPrompt);
    m_grid->Add(m_loginPrompt, 1, wxEXPAND);

    m_grid->Add(new wxStaticText(this, wxID_ANY, _("User:")), 0, wxALIGN_CENTER_VERTICAL);
    m_user = new wxTextCtrl(this, wxID_ANY, params.m_user);
    m_grid->Add(m_user, 1, wxEXPAND);

    m_grid->Add(new wxStaticText(this, wxID_ANY, _("Password:")), 0, wxALIGN_CENTER_VERTICAL);
    m_password = new wxTextCtrl(this, wxID_ANY, params.m_password, wxDefaultPosition, wxDefaultSize, wxTE_PASSWORD);
    m_grid->Add(m_password, 1, wxEXPAND);

    m_shellLabel = new wxStaticText(this, wxID_ANY, _("Shell command:"));
    m_grid->Add(m_shellLabel, 0, wxALIGN_CENTER_VERTICAL);
    m_shell = new wxTextCtrl(this, wxID_ANY, params.m_shell);
    m_grid->Add(m_shell, 1, wxEXPAND);

    m_advanced = new wxCheckBox(this, CConectWizard::ID_ADVANCED, _("Advanced settings"));

    wxBoxSizer* top = new wxBoxSizer(wxVERTICAL);
    top->Add(m_grid, 0, wxEXPAND | wxALL, 5);
    top->Add(m_advanced, 0, wxALL, 5);
    top->AddStretchSpacer(1);
    top->Add(new CWizardTip(this, _("User Name and Password Tips"),
                            _("User name is the administrator name of your router, commonly admin or root, as "
                              "given in the router's user guide. ") +
                                _("Try admin as user name and your admin web interface password first. ")),
             0, wxEXPAND | wxTOP, 10);
    SetSizer(top);

    // Room for the advanced rows, so the wizard fits them when they are shown.
    SetMinSize(top->GetMinSize());
    ShowAdvanced(false);
    m_advanced->Bind(wxEVT_CHECKBOX, &CConParamInputPage::OnAdvanced, this);
}

void CConParamInputPage::ShowAdvanced(bool show)
{
    m_advanced->SetValue(show);
    for (wxWindow* w : {static_cast<wxWindow*>(m_enabler), static_cast<wxWindow*>(m_request), m_loginPromptLabel,
                        static_cast<wxWindow*>(m_loginPrompt), m_shellLabel, static_cast<wxWindow*>(m_shell)})
        m_grid->Show(w, show);
    Layout();
}

bool CConParamInputPage::IsAdvancedShown() const
{
    return m_advanced->GetValue();
}

void CConParamInputPage::OnAdvanced(wxCommandEvent& event)
{
    ShowAdvanced(event.IsChecked());
}

bool CConParamInputPage::TransferDataFromWindow()
{
    CConParams params = m_wizard->GetConParams();
    params.m_user = m_user->GetValue();
    params.m_password = m_password->GetValue();
    params.m_loginPrompt = m_loginPrompt->GetValue();
    params.m_shell = m_shell->GetValue();
    params.m_sendHttpRequest = m_enabler->GetValue();
    params.m_httpRequest = m_request->GetValue();
    const CWizardInput::Problem problem = CWizardInput::CheckTelnet(params);
    if (!problem.Ok())
    {
        // (the request's row may be hidden)
        ShowAdvanced(true);
        m_request->SetFocus();
        m_wizard->ShowMessage(problem.message, _("Error"), wxOK | wxICON_EXCLAMATION);
        return false;
    }
    m_wizard->SetConParams(params);
    wxString message, transcript;
    int code = 0;
    if (!m_wizard->TestLogin(message, transcript, code))
    {
        m_wizard->ShowProblem(CConParams::PROTO_TELNET, code, message, transcript);
        return false;
    }
    return true;
}
