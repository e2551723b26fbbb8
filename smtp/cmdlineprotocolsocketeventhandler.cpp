/*
 * Passes each timer tick to the owner's Poll, and hands events to the owner only while their
 * serial equals m_serial.
 */
#include "smtp/cmdlineprotocolsocketeventhandler.h"

#include "smtp/cmdlineprotocol.h"

wxCmdlineProtocolSocketEventHandler::wxCmdlineProtocolSocketEventHandler(wxCmdlineProtocol& owner)
    : m_owner(owner)
{
}

void wxCmdlineProtocolSocketEventHandler::Notify()
{
    m_owner.Poll();
}

void wxCmdlineProtocolSocketEventHandler::OnSocket(int serial, wxSocketNotify event)
{
    if (serial != m_serial)
        return;
    m_owner.OnSocketEvent(event);
}
