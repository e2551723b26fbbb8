/*
 * Works through the recipients one reply at a time. Except for 421, a reply files the current
 * recipient under its result, and the next pending one is given until none is left or one is
 * deferred. AfterRecipients then goes on to DATA or quits.
 */
#include "smtp/rcptliststate.h"

#include "smtp/quitstate.h"
#include "smtp/smtp.h"
#include "smtp/startdatastate.h"

namespace
{
void AfterRecipients(wxSMTP& smtp, bool deferred)
{
    if (smtp.HasAccepted())
    {
        smtp.SendData();
        smtp.SetState(StartDataState::Instance());
        return;
    }
    // no recipient accepted: no DATA; try later only when one was deferred
    smtp.SetStatus(deferred ? wxSMTP::STATUS_RETRY : wxSMTP::STATUS_FAILED);
    smtp.SendQuit();
    smtp.SetState(QuitState::Instance());
}
} // namespace

RcptListState& RcptListState::Instance()
{
    static RcptListState state;
    return state;
}

void RcptListState::OnResponse(wxSMTP& smtp, int code, const wxString& line)
{
    // Tested before the "4" branch, which would otherwise defer the recipient; here it stays
    // pending.
    if (code == 421)
    {
        smtp.SetStatus(wxSMTP::STATUS_RETRY);
        smtp.SendQuit();
        smtp.SetState(QuitState::Instance());
        return;
    }
    // 552 counts as a deferral although it starts with 5.
    if (line.StartsWith("4") || code == 552)
    {
        smtp.SetRecipientStatus(wxSMTP::RECIPIENT_DEFERRED);
        smtp.SetRecipientDeferred();
        // Ends the round at once; recipients not yet given stay pending.
        AfterRecipients(smtp, true);
        return;
    }
    if (line.StartsWith("2"))
        smtp.SetRecipientStatus(wxSMTP::RECIPIENT_ACCEPTED);
    else
    {
        smtp.ReportError(line);
        smtp.SetRecipientStatus(wxSMTP::RECIPIENT_FAILED);
    }
    if (!smtp.SendNextRecipient())
        AfterRecipients(smtp, false);
}
