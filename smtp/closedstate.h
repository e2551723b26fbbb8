/*
 * Declares the state in which an arriving line leaves the timer alone, because GuardsReplies
 * answers false.
 */
#pragma once

#include "smtp/mailstate.h"

// No dialogue: everything is ignored.
class ClosedState : public MailState
{
public:
    static ClosedState& Instance();
    void OnConnect(wxSMTP& smtp, wxSocketNotify event) override;
    void OnTimeout(wxSMTP& smtp) override;
    void OnLost(wxSMTP& smtp) override;
    bool GuardsReplies() const override { return false; }
};
