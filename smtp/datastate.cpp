/*
 * Judges the reply to the message text: 250 marks the mail as sent and QUIT follows, any other
 * code goes to Fail.
 */
#include "smtp/datastate.h"

#include "smtp/quitstate.h"
#include "smtp/smtp.h"

DataState& DataState::Instance()
{
    static DataState state;
    return state;
}

void DataState::OnResponse(wxSMTP& smtp, int code, const wxString& line)
{
    if (code != 250)
        return Fail(smtp, line);
    smtp.SetStatus(wxSMTP::STATUS_SENT);
    smtp.SendQuit();
    smtp.SetState(QuitState::Instance());
}
