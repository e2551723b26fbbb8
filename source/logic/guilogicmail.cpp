// CGUILogic: the notification mail.
#include "logic/guilogic.h"

#include "core/propertystorage.h"
#include "core/rtexception.h"
#include "logic/resourcenames.h"
#include "smtp/smtp.h"
#include "smtp/wxemail.h"

#include <wx/datetime.h>
#include <wx/intl.h>

#include <algorithm>

void CGUILogic::StartMailClient()
{
    StopMailClient();
    m_smtp = std::make_unique<wxSMTP>(this);
}

void CGUILogic::StopMailClient()
{
    // Its destructor stops its timers and closes its connection.
    m_smtp.reset();
}

void CGUILogic::SendMailIfDue()
{
    CPropertyStorage& s = Settings();
    const wxString server = s.GetSMTPServer(), from = s.GetSMTPFrom(), to = s.GetSMTPTo();
    const bool withAppLog = s.GetBool("smtp_app_log", false);
    const bool withSysLog = s.GetBool("smtp_sys_log", false);
    if (server.empty() || from.empty() || to.empty() || !(withAppLog || withSysLog))
        return;
    const int64_t now = Now();
    if (now - m_lastMailTime <= s.GetSMTPSendInterval())
        return;
    m_lastMailTime = now;

    wxString appText;
    if (withAppLog)
        for (const CAppLogEntry& e : m_appLog.GetEntries())
        {
            if (e.m_mailed)
                continue;
            if (!appText.empty())
                appText += wxS("\n");
            const wxString source = e.m_text.empty() ? GetPropertyName(e.m_propertyId) : _("Application");
            appText += wxDateTime(static_cast<time_t>(e.m_time)).Format(_("%c")) + wxS("\t") +
                       source + wxS("\t") + e.GetEventText();
        }
    wxString sysText;
    if (withSysLog)
    {
        const int level = s.GetInt("smtp_save_syslog_level", 3);
        for (const CSysLogRecord& r : m_syslogMessages)
        {
            if (r.m_severity > level)
                continue;
            if (!sysText.empty())
                sysText += wxS("\n");
            sysText += r.m_rawText;
        }
    }
    // Nothing new to tell: no mail, though the interval starts again.
    if (appText.empty() && sysText.empty())
        return;

    // Before anything is marked or the last client replaced: a password that does not
    // open (its key file gone, foreign or damaged) leaves everything for the next mail.
    wxString user, password;
    try
    {
        user = s.GetSMTPUser();
        password = s.GetSMTPPassword();
    }
    catch (const CRTException& e)
    {
        const wxString detail = e.GetText();
        AddAppLogEntry(CAppLogEntry(_("Mail not sent: the stored SMTP password cannot be read") +
                                    (detail.empty() ? wxString() : wxS(" (") + detail + wxS(")"))));
        return;
    }

    // What goes into this mail is marked; the mail of the last client is dropped, so
    // what it carried and this one does not must not be marked when this one is sent.
    for (CAppLogEntry& e : m_appLog.GetEntries())
        if (!e.m_mailed)
            e.m_mailPending = withAppLog;
    for (CSysLogRecord& r : m_syslogMessages)
        r.m_mailed = withSysLog;

    wxString body;
    if (!appText.empty())
        body += _("Application LOG:") + wxS("\n") + appText + wxS("\n");
    if (!sysText.empty())
        body += _("Syslog LOG:") + wxS("\n") + sysText;
    auto message = std::make_unique<wxEmailMessage>(_("Velmora LOG Files "), body, from);
    message->AddTo(to);
    message->AddPending(to);

    // A new mail replaces the client of the last one, with any retry it still had.
    StartMailClient();
    const int port = s.GetInt("smtp_srv_port", 25);
    m_smtp->SetHost(server, static_cast<unsigned short>(port > 0 && port < 65536 ? port : 25));
    m_smtp->SetUser(user);
    m_smtp->SetPassword(password);
    m_smtp->SetMessage(std::move(message));
    m_smtp->SetCurrentDelay(0);
    m_smtp->SetTotalWaited(0);
    if (m_mailSetUp)
        m_mailSetUp(*m_smtp);
    m_smtp->Start();
}

void CGUILogic::OnMailSent()
{
    // From the mail client's socket events.
    RunStep(wxTRANSLATE("Marking the mailed entries"), [this] {
        for (CAppLogEntry& e : m_appLog.GetEntries())
            if (e.m_mailPending && !e.m_mailed)
                e.m_mailed = true;
        m_syslogMessages.erase(std::remove_if(m_syslogMessages.begin(), m_syslogMessages.end(),
                                              [](const CSysLogRecord& r) { return r.m_mailed; }),
                               m_syslogMessages.end());
    });
}
