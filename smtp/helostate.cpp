/*
 * Handles the reply to HELO or EHLO: after 250 it starts AUTH LOGIN when a user is set, and
 * otherwise goes straight to MAIL FROM.
 */
#include "smtp/helostate.h"

#include "smtp/sendmailfromstate.h"
#include "smtp/senduserstate.h"
#include "smtp/smtp.h"

HeloState& HeloState::Instance()
{
    static HeloState state;
    return state;
}

void HeloState::OnResponse(wxSMTP& smtp, int code, const wxString& line)
{
    if (code != 250)
        return Fail(smtp, line);
    if (smtp.HasUser())
    {
        smtp.SendAuthUser();
        smtp.SetState(SendUserState::Instance());
    }
    else
    {
        smtp.SendMailFrom();
        smtp.SetState(SendMailFromState::Instance());
    }
}
