/*
 * Edits the notification options: the mail account, what is sent, the syslog priority and the send
 * interval. LoadSettings fills the controls and SaveSettings writes them back, while Validate
 * checks the port before the dialog closes. Three values live beside the controls: the port text
 * bound to the validator, the interval in seconds, and a flag that the stored password could not
 * be read. LoadSettings sets that flag and SaveSettings relies on it, so a page should be loaded
 * before it is saved.
 */
#include "dialogs/notifyoptions.h"

#include "core/propertystorage.h"
#include "core/rtexception.h"
#include "dialogs/choicewidth.h"
#include "dialogs/optionnumber.h"

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include <exception>

namespace
{
// Seconds for the entries of kIntervalLabels, matched by position. The two arrays and
// kIntervalCount must change together.
const int64_t kIntervals[] = {0, 60, 3600};
const char* const kIntervalLabels[] = {wxTRANSLATE("Immediate"), wxTRANSLATE("Once per minute"),
                                       wxTRANSLATE("Once per hour")};
const int kIntervalCount = 3;

// The list position is the stored value, from 0 for "Emergency" to 7 for "Debug", the numbering of
// syslog severities. Reordering the names would change the meaning of stored settings.
const char* const kPriorities[] = {wxTRANSLATE("Emergency"), wxTRANSLATE("Alert"),   wxTRANSLATE("Critical"),
                                   wxTRANSLATE("Error"),     wxTRANSLATE("Warning"), wxTRANSLATE("Notice"),
                                   wxTRANSLATE("Informational"), wxTRANSLATE("Debug")};
const int kPriorityCount = 8;
} // namespace

// Builds the mail group above the send group. The text fields get an empty wxEVT_TEXT handler at
// the end: as it does not call Skip, the event counts as handled and does not travel on to the
// parent windows.
CNotifyOptions::CNotifyOptions(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, wxS("panel")),
      m_portText(wxS("25")),
      m_message([this](const wxString& text, const wxString& caption, long style) {
          return wxMessageBox(text, caption, style, this);
      })
{
    // The port field is inside a static box: its validator is reached only this way.
    SetExtraStyle(GetExtraStyle() | wxWS_EX_VALIDATE_RECURSIVELY);

    // The two boxes one above the other: side by side they need some 550 pixels.
    auto* grid = new wxFlexGridSizer(2, 1, 5, 5);
    grid->AddGrowableCol(0, 1);
    grid->AddGrowableRow(0, 1);
    grid->AddGrowableRow(1, 1);

    auto* mailBox = new wxStaticBoxSizer(wxVERTICAL, this, _("E-mail"));
    wxStaticBox* mail = mailBox->GetStaticBox();
    mail->SetExtraStyle(mail->GetExtraStyle() | wxWS_EX_VALIDATE_RECURSIVELY);
    auto* fields = new wxFlexGridSizer(6, 2, 5, 5);
    fields->AddGrowableCol(1, 1);
    // Adds one row, a label and its field, to the two-column grid, so the order of the calls is
    // the order on the page and the tab order.
    auto addField = [&](const wxString& label, int id, long style, const wxValidator& validator) {
        fields->Add(new wxStaticText(mail, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
        auto* field = new wxTextCtrl(mail, id, wxString(), wxDefaultPosition, wxDefaultSize, style, validator);
        fields->Add(field, 1, wxEXPAND);
        return field;
    };
    m_server = addField(_("SMTP Server:"), ID_SERVER, 0, wxDefaultValidator);
    // The validator keeps the address of m_portText and copies between it and the field when the
    // dialog transfers data. That is why the text is a member, and why SetPort updates both.
    m_port = addField(_("SMTP Port:"), ID_PORT, 0, wxTextValidator(wxFILTER_NUMERIC, &m_portText));
    m_port->ChangeValue(m_portText);
    m_user = addField(_("User:"), ID_USER, 0, wxDefaultValidator);
    m_password = addField(_("Password:"), ID_PASSWORD, wxTE_PASSWORD, wxDefaultValidator);
    m_from = addField(_("From:"), ID_FROM, 0, wxDefaultValidator);
    m_to = addField(_("To:"), ID_TO, 0, wxDefaultValidator);
    mailBox->Add(fields, 1, wxEXPAND | wxALL, 5);
    grid->Add(mailBox, 1, wxEXPAND | wxALL, 5);

    auto* sendBox = new wxStaticBoxSizer(wxVERTICAL, this, _("Send Options"));
    wxStaticBox* send = sendBox->GetStaticBox();
    m_appLog = new wxCheckBox(send, wxID_ANY, _("Send application Log"));
    sendBox->Add(m_appLog, 0, wxALL, 5);
    sendBox->AddSpacer(10);
    auto* syslogRow = new wxBoxSizer(wxHORIZONTAL);
    m_sysLog = new wxCheckBox(send, wxID_ANY, _("Send Syslog, priority:"));
    syslogRow->Add(m_sysLog, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    m_priorityList =
        new wxComboBox(send, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0, nullptr, wxCB_READONLY);
    for (const char* priority : kPriorities)
        m_priorityList->Append(wxGetTranslation(priority));
    // Comes after the entries are added, since the width is fitted to them. No priority is
    // selected yet; until LoadSettings selects one, GetPriority returns -1.
    FitChoiceWidth(m_priorityList);
    syslogRow->Add(m_priorityList, 0, wxALIGN_CENTER_VERTICAL);
    sendBox->Add(syslogRow, 0, wxLEFT | wxRIGHT, 5);
    sendBox->AddSpacer(10);
    sendBox->AddSpacer(10);
    auto* intervalRow = new wxBoxSizer(wxHORIZONTAL);
    intervalRow->Add(new wxStaticText(send, wxID_ANY, _("Send interval:")), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    m_intervalList = new wxComboBox(send, ID_INTERVAL, wxString(), wxDefaultPosition, wxSize(150, -1), 0, nullptr,
                                    wxCB_READONLY);
    for (const char* label : kIntervalLabels)
        m_intervalList->Append(wxGetTranslation(label));
    m_intervalList->SetSelection(0);
    FitChoiceWidth(m_intervalList);
    intervalRow->Add(m_intervalList, 0, wxALIGN_CENTER_VERTICAL);
    sendBox->Add(intervalRow, 0, wxLEFT | wxRIGHT | wxBOTTOM, 5);
    grid->Add(sendBox, 1, wxEXPAND | wxALL, 5);
    SetSizer(grid);

    m_intervalList->Bind(wxEVT_COMBOBOX, &CNotifyOptions::OnInterval, this);
    // The fields' edits stay on the page.
    for (wxTextCtrl* field : {m_server, m_port, m_user, m_password, m_from, m_to})
        field->Bind(wxEVT_TEXT, [](wxCommandEvent&) {});
}

void CNotifyOptions::OnInterval(wxCommandEvent&)
{
    const int entry = m_intervalList->GetSelection();
    // GetSelection gives -1 when nothing is selected; the check keeps that from indexing the table
    // and leaves the interval as it was.
    if (entry >= 0 && entry < kIntervalCount)
        m_interval = kIntervals[entry];
}

void CNotifyOptions::SetPort(int port)
{
    // Only the low 16 bits are kept, so the text is always within 0 to 65535: 587 stays 587, and
    // 65561 becomes 25.
    m_portText = wxString::Format(wxS("%u"), static_cast<unsigned>(port) & 0xFFFFu);
    m_port->ChangeValue(m_portText);
}

int CNotifyOptions::GetPort() const
{
    const int port = static_cast<int>(static_cast<unsigned>(LeadingNumber(m_port->GetValue())) & 0xFFFFu);
    // A port of 0 after the cut to 16 bits is replaced by 25, the same default that LoadSettings
    // uses.
    return port == 0 ? 25 : port;
}

void CNotifyOptions::SetSendInterval(int64_t seconds)
{
    // The value is kept even when no entry matches. A stored 300 leaves the list selection alone,
    // and SaveSettings writes 300 back unless the user picks an entry, which replaces it through
    // OnInterval.
    m_interval = seconds;
    for (int i = 0; i < kIntervalCount; ++i)
        if (kIntervals[i] == seconds)
        {
            m_intervalList->SetSelection(i);
            return;
        }
}

int CNotifyOptions::GetPriority() const
{
    const int entry = m_priorityList->GetSelection();
    return entry >= 0 && entry < kPriorityCount ? entry : -1;
}

wxString CNotifyOptions::GetServer() const
{
    return m_server->GetValue();
}

wxString CNotifyOptions::GetUser() const
{
    return m_user->GetValue();
}

wxString CNotifyOptions::GetPassword() const
{
    return m_password->GetValue();
}

wxString CNotifyOptions::GetFrom() const
{
    return m_from->GetValue();
}

wxString CNotifyOptions::GetTo() const
{
    return m_to->GetValue();
}

void CNotifyOptions::LoadSettings(const CPropertyStorage& store)
{
    m_server->ChangeValue(store.GetSMTPServer());
    SetPort(store.GetInt("smtp_srv_port", 25));
    m_user->ChangeValue(store.GetSMTPUser());
    // Cleared first, so loading again after an earlier failure starts afresh.
    m_passwordUnreadable = false;
    try
    {
        m_password->ChangeValue(store.GetSMTPPassword());
    }
    catch (const CRTException&)
    {
        // Its key is gone or foreign: nothing to show, the rest still loads.
        m_passwordUnreadable = true;
        m_password->ChangeValue(wxString());
    }
    m_from->ChangeValue(store.GetSMTPFrom());
    m_to->ChangeValue(store.GetSMTPTo());
    m_appLog->SetValue(store.GetBool("smtp_app_log", false));
    m_sysLog->SetValue(store.GetBool("smtp_sys_log", false));
    const int priority = store.GetInt("smtp_save_syslog_level", 3);
    // A stored number outside 0 to 7 has no entry, so the current selection stays.
    if (priority >= 0 && priority < kPriorityCount)
        m_priorityList->SetSelection(priority);
    SetSendInterval(store.GetSMTPSendInterval());
}

namespace
{
// Tells whether the store already holds this password. A stored one that cannot be read counts as
// different, so a newly typed password does replace it.
bool SamePassword(const CPropertyStorage& store, const wxString& password)
{
    try
    {
        return store.GetSMTPPassword() == password;
    }
    catch (const CRTException&)
    {
        return false;
    }
}
} // namespace

void CNotifyOptions::SaveSettings(CPropertyStorage& store) const
{
    // A failure to store the password is held here until the remaining options are written, then
    // thrown to the caller. Thrown at once, it would leave the sender, recipient and send options
    // unsaved.
    std::exception_ptr passwordError;
    store.SetString("smtp_srv", GetServer());
    store.SetInt("smtp_srv_port", GetPort());
    store.SetString("smtp_user", GetUser());
    // An unchanged password is not encrypted again: each encryption gives new text.
    if (!(m_passwordUnreadable && GetPassword().empty()) && !SamePassword(store, GetPassword()))
    {
        // Reached when the password differs from the stored one. An empty field after a failed
        // load is passed over, so the unreadable entry is kept; an empty field after a good load
        // is a real change and is stored.
        try
        {
            store.SetSMTPPassword(GetPassword());
        }
        catch (const CRTException&)
        {
            passwordError = std::current_exception();
        }
    }
    store.SetString("smtp_from", GetFrom());
    store.SetString("smtp_to", GetTo());
    store.SetBool("smtp_app_log", m_appLog->GetValue());
    store.SetBool("smtp_sys_log", m_sysLog->GetValue());
    const int priority = GetPriority();
    // Without a selection 3, "Error", is written, the default that LoadSettings assumes for a
    // missing value.
    store.SetInt("smtp_save_syslog_level", priority >= 0 ? priority : 3);
    // Written from m_interval and not from the list, so a value without an entry survives.
    store.SetInt("smtp_send_int", static_cast<int>(m_interval));
    if (passwordError)
        std::rethrow_exception(passwordError);
}

bool CNotifyOptions::Validate()
{
    // The port check comes first; if it fails, the validators of the child controls are not run
    // and the result is false.
    return CheckPortField(m_port, m_message) && wxPanel::Validate();
}
