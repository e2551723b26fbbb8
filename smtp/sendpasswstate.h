/*
 * Declares the step whose reply decides whether the login was accepted.
 */
#pragma once

#include "smtp/mailstate.h"

// After the password.
class SendPasswState : public MailState
{
public:
    static SendPasswState& Instance();
    void OnResponse(wxSMTP& smtp, int code, const wxString& line) override;
};
