/*
 * Asks for the protocol, address and port and decides which page follows. The fields start from
 * the wizard's connection parameters, and choosing another protocol puts that protocol's port text
 * into the port field. On leaving, TransferDataFromWindow checks the entries, stores them in the
 * wizard, has the host probed and only then links the next page. The page keeps no parameters of
 * its own: it works on a copy and hands that back.
 */
#include "dialogs/routeraddressinputpage.h"

#include "core/conparams.h"
#include "core/rtexception.h"
#include "dialogs/conectwizard.h"
#include "dialogs/wizardinput.h"
#include "dialogs/wizardtip.h"

#include <wx/choice.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

CRouterAddressInputPage::CRouterAddressInputPage(CConectWizard* wizard)
    : wxWizardPageSimple(wizard), m_wizard(wizard)
{
    // The gateway lookup is handed over as a function, so it runs only if InitialAddress calls it.
    const CWizardInput::AddressValues values =
        CWizardInput::InitialAddress(wizard->GetConParams(), [wizard] { return wizard->GetDefaultGateway(); });

    wxFlexGridSizer* grid = new wxFlexGridSizer(3, 2, 10, 5);
    grid->SetFlexibleDirection(wxHORIZONTAL);
    grid->AddGrowableCol(1);

    grid->Add(new wxStaticText(this, wxID_ANY, _("Protocol:")), 0, wxALIGN_CENTER_VERTICAL);
    m_protocol = new wxChoice(this, CConectWizard::ID_PROTOCOL);
    m_protocol->Append(_("Telnet"), reinterpret_cast<void*>(static_cast<intptr_t>(CConParams::PROTO_TELNET)));
    m_protocol->Append(_("SSH"), reinterpret_cast<void*>(static_cast<intptr_t>(CConParams::PROTO_SSH)));
    grid->Add(m_protocol, 1, wxEXPAND);

    grid->Add(new wxStaticText(this, wxID_ANY, _("Router IP:")), 0, wxALIGN_CENTER_VERTICAL);
    m_host = new wxTextCtrl(this, wxID_ANY, values.host, wxDefaultPosition, wxSize(180, -1));
    grid->Add(m_host, 1, wxEXPAND);

    grid->Add(new wxStaticText(this, wxID_ANY, _("Port:")), 0, wxALIGN_CENTER_VERTICAL);
    m_port = new wxTextCtrl(this, wxID_ANY, values.port);
    // This limits characters, not the value: 65535 has five digits, but 99999 fits as well.
    m_port->SetMaxLength(5);
    grid->Add(m_port, 1, wxEXPAND);

    wxBoxSizer* top = new wxBoxSizer(wxVERTICAL);
    top->Add(grid, 0, wxEXPAND | wxALL, 5);
    top->AddStretchSpacer(1);
    top->Add(new CWizardTip(this, _("Connection Tips"),
                            _("Make sure telnet/ssh access is enabled in the router. To enable telnet access, "
                              "login to the router using web interface and enable telnet/ssh according to the user "
                              "guide. ")),
             0, wxEXPAND | wxTOP, 10);
    SetSizer(top);

    // Setting the selection from code sends no choice event, so OnProtocol does not run and the
    // initial port text stays.
    SetProtocol(values.proto);
    m_protocol->Bind(wxEVT_CHOICE, &CRouterAddressInputPage::OnProtocol, this);
    m_port->Bind(wxEVT_CHAR, &CRouterAddressInputPage::OnPortChar, this);
}

void CRouterAddressInputPage::SetFollowingPages(wxWizardPage* telnet, wxWizardPage* ssh)
{
    m_telnetPage = telnet;
    m_sshPage = ssh;
    // By default wxWizard offers Finish on a page without a successor, so one is linked at once;
    // TransferDataFromWindow replaces it when the protocol is known. SetNext links forward only
    // and leaves the other page's way back alone.
    SetNext(telnet);
}

int CRouterAddressInputPage::GetProtocol() const
{
    const int at = m_protocol->GetSelection();
    // Nothing is selected if SetProtocol found no entry for the initial protocol.
    if (at == wxNOT_FOUND)
        return CConParams::PROTO_TELNET;
    return static_cast<int>(reinterpret_cast<intptr_t>(m_protocol->GetClientData(static_cast<unsigned>(at))));
}

void CRouterAddressInputPage::SetProtocol(int proto)
{
    for (unsigned i = 0; i < m_protocol->GetCount(); ++i)
        if (reinterpret_cast<intptr_t>(m_protocol->GetClientData(i)) == proto)
            m_protocol->SetSelection(static_cast<int>(i));
}

void CRouterAddressInputPage::OnProtocol(wxCommandEvent&)
{
    // Replaces whatever the port field held, a number typed by hand included.
    m_port->SetValue(CWizardInput::PortText(GetProtocol()));
}

void CRouterAddressInputPage::OnPortChar(wxKeyEvent& event)
{
    // Digits and the editing keys; everything else is swallowed.
    const wxChar c = event.GetUnicodeKey();
    // Skip lets the key reach the control. WXK_NONE stands for keys without a character, such as
    // the arrows; codes below the space include Backspace (8) and Tab (9). Ctrl combinations pass
    // too, so pasting works and pasted text is first looked at by TakeAddress.
    if (c == WXK_NONE || (c >= '0' && c <= '9') || c < WXK_SPACE || c == WXK_DELETE || event.HasModifiers())
        event.Skip();
}

bool CRouterAddressInputPage::TransferDataFromWindow()
{
    const int proto = GetProtocol();
    // Work on a copy: entries that are turned down leave the wizard's parameters as they were.
    CConParams params = m_wizard->GetConParams();
    const CWizardInput::Problem problem =
        CWizardInput::TakeAddress(proto, m_host->GetValue(), m_port->GetValue(), params);
    if (!problem.Ok())
    {
        (problem.field == CWizardInput::FIELD_PORT ? m_port : m_host)->SetFocus();
        m_wizard->ShowMessage(problem.message, _("Error"), wxOK | wxICON_EXCLAMATION);
        return false;
    }
    // Stored before the probe, which takes no arguments and so relies on what the wizard holds.
    // The values stay stored if the probe fails.
    m_wizard->SetConParams(params);
    if (!m_wizard->ProbeHost())
    {
        m_wizard->ShowMessage(CWizardInput::LoginFailureMessage(RTE_CONNECT), _("Error"), wxOK | wxICON_EXCLAMATION);
        return false;
    }
    // The wizard asks for the next page only after this method has returned true, so the link set
    // here already counts. Without an SSH page, SSH goes on to the telnet page as well.
    SetNext(proto == CConParams::PROTO_SSH && m_sshPage ? m_sshPage : m_telnetPage);
    return true;
}
