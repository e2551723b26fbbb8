/*
 * Sends the encoded message once the server answers DATA with 354; without a message, or on any
 * other code, it goes to Fail.
 */
#include "smtp/startdatastate.h"

#include "smtp/datastate.h"
#include "smtp/smtp.h"

#include <sstream>

StartDataState& StartDataState::Instance()
{
    static StartDataState state;
    return state;
}

void StartDataState::OnResponse(wxSMTP& smtp, int code, const wxString& line)
{
    if (code != 354 || !smtp.GetMessage())
        return Fail(smtp, line);
    std::ostringstream text;
    smtp.GetMessage()->Encode(text);
    smtp.SendLine(text.str());
    smtp.SetState(DataState::Instance());
}
