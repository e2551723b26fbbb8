/*
 * Sits out the retry wait: the time-out starts the next attempt and a loss is ignored.
 */
#include "smtp/retrystate.h"

#include "smtp/smtp.h"

RetryState& RetryState::Instance()
{
    static RetryState state;
    return state;
}

void RetryState::OnTimeout(wxSMTP& smtp)
{
    smtp.AddWaitAndRestart();
}

void RetryState::OnLost(wxSMTP& /*smtp*/) {}
