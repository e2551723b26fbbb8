/*
 * Holds the reactions the states share. Time-outs and losses finish the attempt with the retry
 * status, while Fail and Greeting send the next command and choose the next state.
 */
#include "smtp/mailstate.h"

#include "smtp/helostate.h"
#include "smtp/quitstate.h"
#include "smtp/smtp.h"

void MailState::OnTimeout(wxSMTP& smtp)
{
    smtp.SetStatus(wxSMTP::STATUS_RETRY);
    smtp.Finish();
}

void MailState::OnLost(wxSMTP& smtp)
{
    smtp.SetStatus(wxSMTP::STATUS_RETRY);
    smtp.Finish();
}

void MailState::Fail(wxSMTP& smtp, const wxString& line)
{
    // A 451 line sets the retry status without telling the observer; a 550 line is reported and
    // fails.
    if (line.StartsWith("4"))
        smtp.SetStatus(wxSMTP::STATUS_RETRY);
    else
    {
        smtp.ReportError(line);
        smtp.SetStatus(wxSMTP::STATUS_FAILED);
    }
    smtp.SendQuit();
    smtp.SetState(QuitState::Instance());
}

void MailState::Greeting(wxSMTP& smtp, int code, const wxString& line)
{
    if (code != 220)
        return Fail(smtp, line);
    smtp.SendHelo("HELO");
    smtp.SetState(HeloState::Instance());
}
