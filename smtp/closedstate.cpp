#include "smtp/closedstate.h"

ClosedState& ClosedState::Instance()
{
    static ClosedState state;
    return state;
}

void ClosedState::OnConnect(wxSMTP& /*smtp*/, wxSocketNotify /*event*/) {}

void ClosedState::OnTimeout(wxSMTP& /*smtp*/) {}

void ClosedState::OnLost(wxSMTP& /*smtp*/) {}
