#pragma once

#include "smtp/cmdlineprotocolsocketeventhandler.h"

#include <wx/socket.h>
#include <wx/string.h>

#include <memory>
#include <string>

// A line-oriented client connection: replies are collected into lines and each final
// reply line ("NNN " or a bare code) is handed to EvaluateLine. Each connection has a
// socket of its own (a closed wx socket does not notify again).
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

    // Closes an open connection and starts a new one; the connection or loss is told by
    // OnConnect or OnLost. False (after OnLost) when it cannot even be started.
    bool Connect();
    bool Close();
    bool IsConnected() const { return m_socket && m_socket->IsConnected(); }
    // Queues the bytes and sends as much as the socket takes; the rest on output events.
    void WriteBytes(const std::string& bytes);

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

    wxString m_host;
    wxString m_service;
    unsigned short m_port = 0;
    wxString m_user;
    wxString m_password;
    wxCmdlineProtocolSocketEventHandler m_handler;
    std::unique_ptr<wxSocketClient> m_socket;
    int m_connectionSerial = 0;
    std::string m_line;
    std::string m_out;
};
