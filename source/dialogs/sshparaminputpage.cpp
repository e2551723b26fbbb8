/*
 * Collects the SSH login data in two groups of fields that share one place on the page, password
 * or key files, with the check box deciding which is shown. UseKeys is the one place that switches
 * them, for the constructor as well as for a click. TransferDataFromWindow reads both groups,
 * checks the result, stores it in the wizard and has the login tried. The page is left only if all
 * of that succeeds.
 */
#include "dialogs/sshparaminputpage.h"

#include "core/conparams.h"
#include "dialogs/conectwizard.h"
#include "dialogs/wizardinput.h"
#include "dialogs/wizardtip.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace
{
// Fills two cells, label and field, so it suits only a grid of two columns.
void AddRow(wxWindow* page, wxFlexGridSizer* grid, const wxString& label, wxWindow* field)
{
    grid->Add(new wxStaticText(page, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(field, 1, wxEXPAND);
}

wxFlexGridSizer* MakeGrid(int rows, int columns)
{
    wxFlexGridSizer* grid = new wxFlexGridSizer(rows, columns, 10, 5);
    // Only the columns get individual sizes; the rows all take the height of the tallest. Column
    // 1, the fields, takes up the spare width.
    grid->SetFlexibleDirection(wxHORIZONTAL);
    grid->AddGrowableCol(1);
    return grid;
}
} // namespace

CSSHParamInputPage::CSSHParamInputPage(CConectWizard* wizard) : wxWizardPageSimple(wizard), m_wizard(wizard)
{
    const CConParams params = wizard->GetConParams();

    wxFlexGridSizer* passwordGrid = MakeGrid(2, 2);
    m_user = new wxTextCtrl(this, wxID_ANY, params.m_user, wxDefaultPosition, wxSize(180, -1));
    AddRow(this, passwordGrid, _("User:"), m_user);
    m_password = new wxTextCtrl(this, wxID_ANY, params.m_password, wxDefaultPosition, wxDefaultSize, wxTE_PASSWORD);
    AddRow(this, passwordGrid, _("Password:"), m_password);
    m_passwordGroup = passwordGrid;

    // Key paths: read-only fields filled by the "..." buttons.
    wxFlexGridSizer* keyGrid = MakeGrid(4, 2);
    // Each group has its own user field, and both start from the same stored name. They are not
    // kept in step: TransferDataFromWindow takes the one of the group in use.
    m_keyUser = new wxTextCtrl(this, wxID_ANY, params.m_user, wxDefaultPosition, wxSize(180, -1));
    AddRow(this, keyGrid, _("User:"), m_keyUser);
    // AddRow takes a single window as the field; here the cell holds a sizer with the field and
    // its button. The button's id matters, because OnBrowse uses it to find the field to fill.
    auto pathRow = [&](const wxString& label, const wxString& path, int browseId) {
        wxTextCtrl* field = new wxTextCtrl(this, wxID_ANY, path, wxDefaultPosition, wxDefaultSize, wxTE_READONLY);
        wxBoxSizer* row = new wxBoxSizer(wxHORIZONTAL);
        row->Add(field, 1, wxALIGN_CENTER_VERTICAL);
        wxButton* browse = new wxButton(this, browseId, wxS("..."), wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
        row->Add(browse, 0, wxLEFT | wxALIGN_CENTER_VERTICAL, 5);
        keyGrid->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
        keyGrid->Add(row, 1, wxEXPAND);
        browse->Bind(wxEVT_BUTTON, &CSSHParamInputPage::OnBrowse, this);
        return field;
    };
    m_publicKey = pathRow(_("Public key path:"), params.m_pubKeyPath, CConectWizard::ID_PUBLIC_KEY_BROWSE);
    m_privateKey = pathRow(_("Private key path:"), params.m_prvKeyPath, CConectWizard::ID_PRIVATE_KEY_BROWSE);
    m_passphrase = new wxTextCtrl(this, wxID_ANY, params.m_passphrase, wxDefaultPosition, wxDefaultSize, wxTE_PASSWORD);
    AddRow(this, keyGrid, _("Passphrase:"), m_passphrase);
    m_keyGroup = keyGrid;

    m_useKeys = new wxCheckBox(this, CConectWizard::ID_USE_SSH_KEYS, _("Use SSH Keys"));

    m_top = new wxBoxSizer(wxVERTICAL);
    m_top->Add(m_passwordGroup, 0, wxEXPAND | wxALL, 5);
    m_top->Add(m_keyGroup, 0, wxEXPAND | wxALL, 5);
    m_top->Add(m_useKeys, 0, wxALL, 5);
    m_top->AddStretchSpacer(1);
    m_top->Add(new CWizardTip(this, _("User Name and Password Tips"),
                              _("User name is the administrator name of your router, commonly admin or root, as "
                                "given in the router's user guide. ") +
                                  _("Try admin as user name and your admin web interface password first. ")),
               0, wxEXPAND | wxTOP, 10);
    SetSizer(m_top);

    // Room for either group, so the wizard fits both.
    UseKeys(false);
    // A sizer leaves hidden items out of its minimum size, so each group is measured while it is
    // shown. IncTo keeps the larger value of each dimension: 300x80 and 280x150 give 300x150.
    wxSize room = m_top->GetMinSize();
    UseKeys(true);
    room.IncTo(m_top->GetMinSize());
    SetMinSize(room);

    // Comes after the measuring, which leaves the key group showing whatever was stored.
    UseKeys(params.m_useSSHKeys);
    m_useKeys->Bind(wxEVT_CHECKBOX, &CSSHParamInputPage::OnUseKeys, this);
}

void CSSHParamInputPage::UseKeys(bool on)
{
    // SetValue sends no check box event, so this does not come back through OnUseKeys.
    m_useKeys->SetValue(on);
    m_top->Show(m_passwordGroup, !on, true);
    m_top->Show(m_keyGroup, on, true);
    // Show only changes visibility; the fields move to their new places with the layout.
    Layout();
}

bool CSSHParamInputPage::IsUsingKeys() const
{
    return m_useKeys->GetValue();
}

void CSSHParamInputPage::OnUseKeys(wxCommandEvent& event)
{
    UseKeys(event.IsChecked());
}

void CSSHParamInputPage::OnBrowse(wxCommandEvent& event)
{
    wxTextCtrl* field = event.GetId() == CConectWizard::ID_PUBLIC_KEY_BROWSE ? m_publicKey : m_privateKey;
    wxString path;
    bool failed = false;
    try
    {
        path = m_wizard->ChooseFile(field->GetValue());
        // An empty path means that nothing was chosen: no message, and the field keeps its text. A
        // path to a file that does not exist is reported in the same way as an exception from the
        // chooser.
        failed = !path.empty() && !wxFileName::FileExists(path);
    }
    catch (...)
    {
        failed = true;
    }
    if (failed)
        m_wizard->ShowMessage(_("Failed!"), _("Error"), wxOK | wxICON_EXCLAMATION);
    else if (!path.empty())
        field->SetValue(path);
}

bool CSSHParamInputPage::TransferDataFromWindow()
{
    // Starts from the wizard's values, so that what this page does not show, such as the router's
    // address, is kept.
    CConParams params = m_wizard->GetConParams();
    params.m_user = m_user->GetValue();
    params.m_password = m_password->GetValue();
    params.m_useSSHKeys = m_useKeys->GetValue();
    params.m_pubKeyPath = m_publicKey->GetValue();
    params.m_prvKeyPath = m_privateKey->GetValue();
    params.m_passphrase = m_passphrase->GetValue();
    // Both groups are stored whichever is in use, so the paths survive a login by password. Only
    // the user name has to be chosen between them.
    if (params.m_useSSHKeys)
        params.m_user = m_keyUser->GetValue();
    const CWizardInput::Problem problem = CWizardInput::CheckSsh(params);
    if (!problem.Ok())
    {
        (problem.field == CWizardInput::FIELD_PRIVATE_KEY ? m_privateKey : m_publicKey)->SetFocus();
        m_wizard->ShowMessage(problem.message, _("Error"), wxOK | wxICON_EXCLAMATION);
        return false;
    }
    // Must precede TestLogin, which is given only variables for its results and not the
    // parameters. After a failed login the values stay stored and the page stays open for another
    // try.
    m_wizard->SetConParams(params);
    wxString message, transcript;
    int code = 0;
    if (!m_wizard->TestLogin(message, transcript, code))
    {
        m_wizard->ShowProblem(CConParams::PROTO_SSH, code, message, transcript);
        return false;
    }
    return true;
}
