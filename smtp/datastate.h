/*
 * Declares the step whose reply decides whether the mail counts as sent.
 */
#pragma once

#include "smtp/mailstate.h"

// After the message text.
class DataState : public MailState
{
public:
    static DataState& Instance();
    void OnResponse(wxSMTP& smtp, int code, const wxString& line) override;
};
