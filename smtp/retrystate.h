/*
 * Declares the state held between attempts, in which an arriving line leaves the running retry
 * wait alone.
 */
#pragma once

#include "smtp/mailstate.h"

// Waiting to try again.
class RetryState : public MailState
{
public:
    static RetryState& Instance();
    void OnTimeout(wxSMTP& smtp) override;
    void OnLost(wxSMTP& smtp) override;
    bool GuardsReplies() const override { return false; }
};
