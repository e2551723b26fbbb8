/*
 * Declares the state each attempt starts in, which acts on the connect event and reports a failure
 * to connect.
 */
#pragma once

#include "smtp/mailstate.h"

// Connecting: waits for the connection.
class InitialState : public MailState
{
public:
    static InitialState& Instance();
    void OnConnect(wxSMTP& smtp, wxSocketNotify event) override;
    void OnResponse(wxSMTP& smtp, int code, const wxString& line) override;
    void OnLost(wxSMTP& smtp) override;
    void OnTimeout(wxSMTP& smtp) override;
};
