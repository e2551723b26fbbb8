/*
 * Declares the step between naming the sender and giving the first recipient.
 */
#pragma once

#include "smtp/mailstate.h"

// After MAIL FROM.
class SendMailFromState : public MailState
{
public:
    static SendMailFromState& Instance();
    void OnResponse(wxSMTP& smtp, int code, const wxString& line) override;
};
