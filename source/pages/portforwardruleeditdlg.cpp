/*
 * Shows one rule in controls and writes them back only when the caller asks for it. The
 * constructor turns the rule into a form and fills the fields from that; GetForm goes the other
 * way and reads the live controls, which both the OK button's state and TransferToRule rely on.
 * The caller's rule is held by reference and must outlive the dialog. One dialog object can be run
 * several times, with TransferToRule after each accepted run, until the caller is content with the
 * rule.
 */
#include "pages/portforwardruleeditdlg.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/gbsizer.h>
#include <wx/intl.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

wxBEGIN_EVENT_TABLE(CPortForwardRuleEditDlg, wxDialog)
    EVT_RADIOBUTTON(CPortForwardRuleEditDlg::ID_SINGLE, CPortForwardRuleEditDlg::OnPortMode)
    EVT_RADIOBUTTON(CPortForwardRuleEditDlg::ID_RANGE, CPortForwardRuleEditDlg::OnPortMode)
    EVT_UPDATE_UI(wxID_OK, CPortForwardRuleEditDlg::OnUpdateOk)
wxEND_EVENT_TABLE()

CPortForwardRuleEditDlg::CPortForwardRuleEditDlg(wxWindow* parent, CPortForwardRule& rule,
                                                 const std::vector<CPortForwardRule>& rules, bool newRule)
    : wxDialog(parent, wxID_ANY, newRule ? _("New Port Forwarding Rule") : _("Edit Port Forwarding Rule"),
               wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE, wxS("dialog")),
      m_rule(rule), m_rules(rules), m_newRule(newRule)
{
    // The three port texts have to be set before their fields are created, because the digit
    // validators keep pointers to these members and load the fields from them when the dialog is
    // initialised.
    const CPortForwardRuleForm form = CPortForwardRuleForm::FromRule(rule);
    m_fromText = form.m_fromPort;
    m_rangeText = form.m_rangeEnd;
    m_toText = form.m_toPort;

    wxGridBagSizer* grid = new wxGridBagSizer(10, 10);
    auto label = [this, grid](const wxString& text, int row) {
        grid->Add(new wxStaticText(this, wxID_ANY, text), wxGBPosition(row, 0), wxDefaultSpan,
                  wxALIGN_CENTER_VERTICAL);
    };
    const wxGBSpan wide(1, 3);

    label(_("Name:"), 0);
    // The name is read-only for an existing rule because the page finds the rule to replace by its
    // name.
    m_name = new wxTextCtrl(this, wxID_ANY, form.m_name, wxDefaultPosition, wxSize(200, -1),
                            newRule ? 0 : wxTE_READONLY);
    grid->Add(m_name, wxGBPosition(0, 1), wide, wxEXPAND);

    label(_("Protocol:"), 1);
    m_protocol = new wxChoice(this, ID_PROTOCOL);
    const int protocols[] = {CPortForwardRule::PROTO_ANY, CPortForwardRule::PROTO_TCP, CPortForwardRule::PROTO_UDP};
    const wxString names[] = {wxGETTEXT_IN_CONTEXT("protocol", "Any"), _("TCP/IP"), _("UDP")};
    for (int i = 0; i < 3; ++i)
    {
        // The protocol number travels as the entry's client data, cast to pointer size, so the
        // order of the entries need not match the numbers. It is no real pointer and must not be
        // dereferenced or freed.
        m_protocol->Append(names[i], reinterpret_cast<void*>(static_cast<wxIntPtr>(protocols[i])));
        // A protocol outside the three leaves the choice without a selection. GetForm then reports
        // -1, and the rule keeps the protocol it had.
        if (protocols[i] == rule.m_proto)
            m_protocol->SetSelection(i);
    }
    grid->Add(m_protocol, wxGBPosition(1, 1), wide, wxEXPAND);

    label(_("From Port:"), 2);
    m_portRow = new wxBoxSizer(wxHORIZONTAL);
    // (the toolkit's own height: a text field 20 pixels high cuts its digits)
    m_fromPort = new wxTextCtrl(this, ID_FROM_PORT, m_fromText, wxDefaultPosition, wxSize(60, -1), 0,
                                wxTextValidator(wxFILTER_DIGITS, &m_fromText));
    m_portRow->Add(m_fromPort, 0, wxALIGN_CENTER_VERTICAL);
    m_dash = new wxStaticText(this, wxID_ANY, wxS("-"));
    m_portRow->Add(m_dash, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 5);
    m_rangeEnd = new wxTextCtrl(this, ID_FROM_PORT, m_rangeText, wxDefaultPosition, wxSize(60, -1), 0,
                                wxTextValidator(wxFILTER_DIGITS, &m_rangeText));
    m_portRow->Add(m_rangeEnd, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_portRow, wxGBPosition(2, 1), wide);

    // wxRB_GROUP starts a new group, and the range button joins it by being created next without
    // that style. Another radio button created between them would become part of the group.
    m_single = new wxRadioButton(this, ID_SINGLE, _("single"), wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    grid->Add(m_single, wxGBPosition(3, 0), wxDefaultSpan, wxLEFT, 10);
    m_range = new wxRadioButton(this, ID_RANGE, _("range"));
    grid->Add(m_range, wxGBPosition(3, 1));
    (form.m_range ? m_range : m_single)->SetValue(true);

    label(_("To IP:"), 4);
    m_targetIP = new wxTextCtrl(this, wxID_ANY, form.m_targetIP);
    grid->Add(m_targetIP, wxGBPosition(4, 1), wide, wxEXPAND);

    label(_("To Port:"), 5);
    m_toPort = new wxTextCtrl(this, ID_TO_PORT, m_toText, wxDefaultPosition, wxDefaultSize, 0,
                              wxTextValidator(wxFILTER_DIGITS, &m_toText));
    grid->Add(m_toPort, wxGBPosition(5, 1), wide, wxEXPAND);

    wxButton* ok = new wxButton(this, wxID_OK);
    ok->SetDefault();
    grid->Add(ok, wxGBPosition(6, 1));
    grid->Add(new wxButton(this, wxID_CANCEL), wxGBPosition(6, 2));

    wxBoxSizer* top = new wxBoxSizer(wxVERTICAL);
    top->Add(grid, 1, wxEXPAND | wxALL, 20);
    SetSizer(top);
    // Comes after SetSizer because it lays the dialog out, and before SetSizeHints so that hidden
    // controls do not count in the smallest size. The range fields still fit when shown later: two
    // of 60 pixels, two margins of 5 and the dash need less than the 200 of the name field.
    UpdatePortMode();
    top->SetSizeHints(this);
    CentreOnParent();
}

CPortForwardRuleForm CPortForwardRuleEditDlg::GetForm() const
{
    CPortForwardRuleForm form;
    form.m_name = m_name->GetValue();
    // Without a selection there is no client data to ask for, so -1 stands for "none".
    const int selection = m_protocol->GetSelection();
    form.m_proto = selection == wxNOT_FOUND
                       ? -1
                       : static_cast<int>(reinterpret_cast<wxIntPtr>(m_protocol->GetClientData(
                             static_cast<unsigned>(selection))));
    form.m_fromPort = m_fromPort->GetValue();
    form.m_rangeEnd = m_rangeEnd->GetValue();
    form.m_range = m_range->GetValue();
    form.m_targetIP = m_targetIP->GetValue();
    form.m_toPort = m_toPort->GetValue();
    return form;
}

// Overwrites the caller's rule without checking the entries, so it belongs after an accepted run.
void CPortForwardRuleEditDlg::TransferToRule()
{
    // The buffers too: when the dialog is shown again it starts from what was entered.
    m_fromText = m_fromPort->GetValue();
    m_rangeText = m_rangeEnd->GetValue();
    m_toText = m_toPort->GetValue();
    GetForm().ApplyTo(m_rule);
}

bool CPortForwardRuleEditDlg::IsRangeShown() const
{
    // IsShown tells a control's own state, so this works even while the dialog itself is not on
    // the screen.
    return m_rangeEnd->IsShown() && m_dash->IsShown();
}

void CPortForwardRuleEditDlg::UpdatePortMode()
{
    const bool range = m_range->GetValue();
    // Hiding through the sizer takes the items out of the row's layout as well. The row and then
    // the dialog are laid out again so that the new state takes effect at once.
    m_portRow->Show(m_dash, range);
    m_portRow->Show(m_rangeEnd, range);
    m_portRow->Layout();
    Layout();
}

void CPortForwardRuleEditDlg::OnPortMode(wxCommandEvent&)
{
    UpdatePortMode();
}

void CPortForwardRuleEditDlg::OnUpdateOk(wxUpdateUIEvent& event)
{
    // The toolkit sends this event repeatedly while idle, so the button follows the typing without
    // a handler on each field.
    event.Enable(CanAccept());
}
