#pragma once

#include "smtp/mailstate.h"

// After QUIT: any reply, a time-out or the close ends the dialogue.
class QuitState : public MailState
{
public:
    static QuitState& Instance();
    void OnResponse(wxSMTP& smtp, int code, const wxString& line) override;
    void OnTimeout(wxSMTP& smtp) override;
    void OnLost(wxSMTP& smtp) override;
    bool GuardsReplies() const override { return false; }
};
