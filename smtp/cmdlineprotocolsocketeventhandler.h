#pragma once

#include <wx/socket.h>
#include <wx/timer.h>

class wxCmdlineProtocol;

// Drives the socket of the current connection from a short repeating timer on the GUI
// thread and routes its events to the protocol object; events carrying the serial of
// an earlier connection are dropped.
class wxCmdlineProtocolSocketEventHandler : public wxTimer
{
public:
    static constexpr int POLL_MS = 10;

    explicit wxCmdlineProtocolSocketEventHandler(wxCmdlineProtocol& owner);

    void Notify() override;
    void OnSocket(int serial, wxSocketNotify event);

    // The serial of the current connection.
    int m_serial = 0;

private:
    wxCmdlineProtocol& m_owner;
};
