/*
 * Forwards the expired timer to the client, whose current state reacts.
 */
#include "smtp/smtptimer.h"

#include "smtp/smtp.h"

void wxSMTPTimer::Notify()
{
    m_smtp.OnTimer();
}
