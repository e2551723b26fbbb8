#pragma once

#include "smtp/mailstate.h"

// Connected: waits for the greeting.
class ConnectedState : public MailState
{
public:
    static ConnectedState& Instance();
    void OnResponse(wxSMTP& smtp, int code, const wxString& line) override;
};
