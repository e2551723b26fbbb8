/*
 * Lays out the compatibility report form and turns its fields into a mail link. The constructor
 * builds the controls and keeps pointers to those that hold input. GetMailLink() copies their
 * present values into a reportmail::Compatibility, and the send button passes the finished link to
 * m_opener. The button's state is worked out in the update UI handler, so no field needs a change
 * handler of its own.
 */
#include "ui/reportwindow.h"

#include "ui/reportmail.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

// Cancel needs no entry: wxDialog itself closes on a wxID_CANCEL button.
wxBEGIN_EVENT_TABLE(CReportWindow, wxDialog)
    EVT_BUTTON(CReportWindow::ID_REPORT_SEND, CReportWindow::OnSend)
    EVT_UPDATE_UI(CReportWindow::ID_REPORT_SEND, CReportWindow::OnUpdateSend)
wxEND_EVENT_TABLE()

CReportWindow::CReportWindow(wxWindow* parent, const wxString& userName)
    : wxDialog(parent, wxID_ANY, _("My router is compatible with Velmora"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxMAXIMIZE_BOX, wxS("dialog")),
      m_opener(reportmail::OpenWithDesktop)
{
    wxBoxSizer* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(this, wxID_ANY,
                              _("To improve quality of Velmora, please, send this report to developer.\nYour report "
                                "will help to better support your router in the future releases."),
                              wxDefaultPosition, wxDefaultSize, 0, wxS("staticText")),
             0, wxALIGN_CENTER | wxALL, 10);
    top->Add(new wxStaticText(this, wxID_ANY, _("Found problems, compatibility issues:"), wxDefaultPosition,
                              wxDefaultSize, 0, wxS("staticText")),
             0, wxALIGN_CENTER | wxALL, 10);
    // The initial text is the same in every language: the maker reads it.
    m_problems = new wxTextCtrl(this, wxID_ANY, wxS("No problems found"), wxDefaultPosition, wxSize(-1, 100),
                                wxTE_MULTILINE, wxDefaultValidator, wxS("text"));
    // Proportion 1, the only one in this vertical sizer, gives the problems box all the extra
    // height when the dialog is enlarged.
    top->Add(m_problems, 1, wxEXPAND | wxALL, 10);

    // Six rows of two cells, filled from left to right: each label() must be followed at once by
    // its field() or check(), or the later pairs shift by one cell. A new pair also needs a higher
    // row count.
    wxFlexGridSizer* grid = new wxFlexGridSizer(6, 2, 10, 5);
    // Column widths may differ, while all rows get the same height.
    grid->SetFlexibleDirection(wxHORIZONTAL);
    grid->AddGrowableCol(1);
    const auto label = [&](const wxString& text) {
        grid->Add(new wxStaticText(this, wxID_ANY, text), 0, wxALIGN_CENTER_VERTICAL);
    };
    // The dialog owns the control as its parent window; the returned pointer only serves to read
    // the value later.
    const auto field = [&](const wxString& value) {
        wxTextCtrl* text = new wxTextCtrl(this, wxID_ANY, value);
        grid->Add(text, 1, wxEXPAND);
        return text;
    };
    const auto check = [&] {
        wxCheckBox* box = new wxCheckBox(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0,
                                         wxDefaultValidator, wxS("check"));
        grid->Add(box, 0, wxALIGN_CENTER_VERTICAL);
        return box;
    };
    label(_("Router manufacturer:"));
    m_manufacturer = field(wxString());
    label(_("Router model:"));
    m_model = field(wxString());
    label(_("Built-in Wireless?"));
    m_wireless = check();
    label(_("Built-in ADSL Modem?"));
    m_adsl = check();
    label(_("*Default user name:"));
    // Filled in from the caller's user name, while the password below starts blank and is mailed
    // only if the user types one.
    m_defaultUser = field(userName);
    label(_("*Default password:"));
    m_defaultPassword = field(wxString());
    top->Add(grid, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);

    top->Add(new wxStaticText(this, wxID_ANY, _("*Leave blanc, if you use non default user name or password")), 0,
             wxALIGN_CENTER | wxALL, 10);

    wxBoxSizer* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, wxID_CANCEL));
    buttons->Add(new wxButton(this, ID_REPORT_SEND, _("Send report to developer"), wxDefaultPosition,
                              wxDefaultSize, 0, wxDefaultValidator, wxS("button")),
                 0, wxLEFT, 10);
    top->Add(buttons, 0, wxALIGN_CENTER | wxALL, 10);

    // Also makes the fitted size the smallest the user can give the dialog.
    SetSizerAndFit(top);
}

// Checks nothing itself: with the manufacturer or model blank it still returns a link, with
// nothing after that heading.
wxString CReportWindow::GetMailLink() const
{
    reportmail::Compatibility report;
    report.problems = m_problems->GetValue();
    report.manufacturer = m_manufacturer->GetValue();
    report.model = m_model->GetValue();
    report.wireless = m_wireless->GetValue();
    report.adsl = m_adsl->GetValue();
    report.defaultUser = m_defaultUser->GetValue();
    report.defaultPassword = m_defaultPassword->GetValue();
    return reportmail::CompatibilityLink(report);
}

void CReportWindow::OnSend(wxCommandEvent&)
{
    // The dialog stays open: Cancel closes it.
    if (m_opener)
        m_opener(GetMailLink());
}

void CReportWindow::OnUpdateSend(wxUpdateUIEvent& event)
{
    // wxWidgets asks again and again in idle time, so the button follows the typing. With a
    // manufacturer but no model it is off; a single space already counts as text.
    event.Enable(!m_manufacturer->IsEmpty() && !m_model->IsEmpty());
}
