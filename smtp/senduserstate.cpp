/*
 * Judges the reply to AUTH LOGIN: 334 asks for the password, and a refusal after HELO leads back
 * through HeloState with EHLO.
 */
#include "smtp/senduserstate.h"

#include "smtp/helostate.h"
#include "smtp/sendpasswstate.h"
#include "smtp/smtp.h"

SendUserState& SendUserState::Instance()
{
    static SendUserState state;
    return state;
}

void SendUserState::OnResponse(wxSMTP& smtp, int code, const wxString& line)
{
    if (code == 334)
    {
        smtp.SendPassword();
        smtp.SetState(SendPasswState::Instance());
    }
    else if (code >= 500 && !smtp.EhloSent())
    {
        // AUTH refused after HELO: once more after EHLO
        smtp.SendHelo("EHLO");
        // EhloSent is true from here on, so a second refusal in this attempt reaches Fail instead
        // of looping.
        smtp.SetState(HeloState::Instance());
    }
    else
        Fail(smtp, line);
}
