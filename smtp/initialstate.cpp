/*
 * Covers the time from starting a connection to its outcome. Success moves on to waiting for the
 * greeting; a loss or time-out is reported and then left to the base class, which finishes the
 * attempt with the retry status.
 */
#include "smtp/initialstate.h"

#include "smtp/connectedstate.h"
#include "smtp/smtp.h"

#include <wx/intl.h>

InitialState& InitialState::Instance()
{
    static InitialState state;
    return state;
}

void InitialState::OnConnect(wxSMTP& smtp, wxSocketNotify event)
{
    if (event != wxSOCKET_CONNECTION)
    {
        smtp.SetStatus(wxSMTP::STATUS_RETRY);
        smtp.Finish();
        return;
    }
    // Restarts the one-shot timer, which until now was running the connect time-out.
    smtp.StartResponseTimer();
    smtp.SetState(ConnectedState::Instance());
}

void InitialState::OnResponse(wxSMTP& smtp, int code, const wxString& line)
{
    Greeting(smtp, code, line);
}

// the connection could not be opened
void InitialState::OnLost(wxSMTP& smtp)
{
    smtp.ReportError(_("Cannot connect to SMTP server"));
    MailState::OnLost(smtp);
}

void InitialState::OnTimeout(wxSMTP& smtp)
{
    smtp.ReportError(_("Cannot connect to SMTP server"));
    MailState::OnTimeout(smtp);
}
