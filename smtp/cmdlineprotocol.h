#pragma once

#include "smtp/cmdlineprotocolsocketeventhandler.h"

#include <wx/socket.h>
#include <wx/string.h>

#include <string>

// A line-oriented client connection over a non-blocking socket that is polled on the
// GUI thread: everything readable is read on every step, so nothing depends on being
// told that data arrived. Replies are collected into lines and each final reply line
// ("NNN " or a bare code) is handed to EvaluateLine.
class wxCmdlineProtocol
{
public:
    static constexpr size_t MAX_LINE = 512;

    wxCmdlineProtocol();
    virtual ~wxCmdlineProtocol();
    wxCmdlineProtocol(const wxCmdlineProtocol&) = delete;
    wxCmdlineProtocol& operator=(const wxCmdlineProtocol&) = delete;

    // A port of 0 makes the service name count.
    virtual void SetHost(const wxString& host, const wxString& service);
    virtual void SetHost(const wxString& host, unsigned short port);
    void SetUser(const wxString& user) { m_user = user; }
    // Kept in memory only.
    void SetPassword(const wxString& password) { m_password = password; }

    virtual void OnConnect(wxSocketNotify event) = 0;
    virtual void OnLost() = 0;
    virtual void EvaluateLine(const wxString& line) = 0;

    // Closes an open connection and starts a new one; the connection or its failure is
    // told by OnConnect or OnLost. False (after OnLost) when it cannot even be started.
    bool Connect();
    bool Close();
    bool IsConnected() const { return m_fd >= 0 && !m_connecting; }
    // Queues the bytes and sends as much as the socket takes; the rest on later steps.
    void WriteBytes(const std::string& bytes);

    // One step of the socket: completes the connecting, sends what is queued, reads
    // what has arrived and notices the peer's close.
    void Poll();
    void OnSocketEvent(wxSocketNotify event);
    void OnInput();
    // Splits received bytes into lines and evaluates every final reply line.
    void Feed(const char* data, size_t length);

protected:
    const wxString& GetUser() const { return m_user; }
    const wxString& GetPassword() const { return m_password; }

private:
    void TakeLine();
    void Flush();
    void CloseSocket();
    bool Current(int serial) const { return serial == m_handler.m_serial && m_fd >= 0; }

    wxString m_host;
    wxString m_service;
    unsigned short m_port = 0;
    wxString m_user;
    wxString m_password;
    wxCmdlineProtocolSocketEventHandler m_handler;
    int m_fd = -1;
    bool m_connecting = false;
    bool m_broken = false;
    bool m_peerClosed = false;
    int m_connectionSerial = 0;
    std::string m_line;
    std::string m_out;
};
