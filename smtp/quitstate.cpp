#include "smtp/quitstate.h"

#include "smtp/smtp.h"

QuitState& QuitState::Instance()
{
    static QuitState state;
    return state;
}

void QuitState::OnResponse(wxSMTP& smtp, int /*code*/, const wxString& /*line*/)
{
    smtp.StopTimer();
    smtp.Finish();
}

void QuitState::OnTimeout(wxSMTP& smtp)
{
    smtp.Finish();
}

// the status was decided before QUIT; the server may close first
void QuitState::OnLost(wxSMTP& smtp)
{
    smtp.Finish();
}
