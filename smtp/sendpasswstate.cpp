/*
 * Checks the outcome of the login: 235 lets the dialogue go on to MAIL FROM, any other code goes
 * to Fail.
 */
#include "smtp/sendpasswstate.h"

#include "smtp/sendmailfromstate.h"
#include "smtp/smtp.h"

SendPasswState& SendPasswState::Instance()
{
    static SendPasswState state;
    return state;
}

void SendPasswState::OnResponse(wxSMTP& smtp, int code, const wxString& line)
{
    if (code != 235)
        return Fail(smtp, line);
    smtp.SendMailFrom();
    smtp.SetState(SendMailFromState::Instance());
}
