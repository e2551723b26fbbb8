#pragma once

#include "smtp/mailstate.h"

// After AUTH LOGIN with the user.
class SendUserState : public MailState
{
public:
    static SendUserState& Instance();
    void OnResponse(wxSMTP& smtp, int code, const wxString& line) override;
};
