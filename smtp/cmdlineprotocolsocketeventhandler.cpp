#include "smtp/cmdlineprotocolsocketeventhandler.h"

#include "smtp/cmdlineprotocol.h"

wxCmdlineProtocolSocketEventHandler::wxCmdlineProtocolSocketEventHandler(wxCmdlineProtocol& owner)
    : m_owner(owner)
{
    Bind(wxEVT_SOCKET, &wxCmdlineProtocolSocketEventHandler::OnSocket, this);
}

void wxCmdlineProtocolSocketEventHandler::OnSocket(wxSocketEvent& event)
{
    if (event.GetId() != m_serial)
        return;
    m_owner.OnSocketEvent(event.GetSocketEvent());
}
