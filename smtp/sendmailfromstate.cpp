/*
 * Judges the reply to MAIL FROM: 250 brings the first RCPT TO, or a failed status and QUIT when no
 * recipient is pending; any other code goes to Fail.
 */
#include "smtp/sendmailfromstate.h"

#include "smtp/quitstate.h"
#include "smtp/rcptliststate.h"
#include "smtp/smtp.h"

SendMailFromState& SendMailFromState::Instance()
{
    static SendMailFromState state;
    return state;
}

void SendMailFromState::OnResponse(wxSMTP& smtp, int code, const wxString& line)
{
    if (code != 250)
        return Fail(smtp, line);
    if (smtp.SendNextRecipient())
    {
        smtp.SetState(RcptListState::Instance());
        return;
    }
    // nobody left to send to
    smtp.SetStatus(wxSMTP::STATUS_FAILED);
    smtp.SendQuit();
    smtp.SetState(QuitState::Instance());
}
