#pragma once

#include <wx/event.h>
#include <wx/socket.h>

class wxCmdlineProtocol;

// Routes the socket events of the current connection to its protocol object.
class wxCmdlineProtocolSocketEventHandler : public wxEvtHandler
{
public:
    explicit wxCmdlineProtocolSocketEventHandler(wxCmdlineProtocol& owner);

    void OnSocket(wxSocketEvent& event);

    // The event id of the current connection; events with another id are dropped.
    int m_serial = 0;

private:
    wxCmdlineProtocol& m_owner;
};
