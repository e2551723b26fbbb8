/*
 * Declares the step that waits for leave to send the text.
 */
#pragma once

#include "smtp/mailstate.h"

// After DATA.
class StartDataState : public MailState
{
public:
    static StartDataState& Instance();
    void OnResponse(wxSMTP& smtp, int code, const wxString& line) override;
};
