/*
 * Hands the reply awaited after connecting to the shared greeting check.
 */
#include "smtp/connectedstate.h"

ConnectedState& ConnectedState::Instance()
{
    static ConnectedState state;
    return state;
}

void ConnectedState::OnResponse(wxSMTP& smtp, int code, const wxString& line)
{
    Greeting(smtp, code, line);
}
