#pragma once

#include "smtp/mailstate.h"

// After HELO or EHLO.
class HeloState : public MailState
{
public:
    static HeloState& Instance();
    void OnResponse(wxSMTP& smtp, int code, const wxString& line) override;
};
