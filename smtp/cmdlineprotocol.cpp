#include "smtp/cmdlineprotocol.h"

#include <algorithm>
#include <cctype>

wxCmdlineProtocol::wxCmdlineProtocol() : m_handler(*this)
{
}

wxCmdlineProtocol::~wxCmdlineProtocol()
{
    Close();
}

void wxCmdlineProtocol::SetHost(const wxString& host, const wxString& service)
{
    m_host = host;
    m_service = service;
}

void wxCmdlineProtocol::SetHost(const wxString& host, unsigned short port)
{
    m_host = host;
    m_port = port;
}

bool wxCmdlineProtocol::Connect()
{
    Close();
    m_line.clear();
    m_out.clear();
    m_connectionSerial = ++m_handler.m_serial;
    m_socket = std::make_unique<wxSocketClient>(wxSOCKET_NOWAIT);
    m_socket->SetTimeout(20);
    // never blocking: events arrive only for non-blocking sockets, and no waiting
    // re-enters the event loop
    m_socket->SetEventHandler(m_handler, m_connectionSerial);
    m_socket->SetNotify(wxSOCKET_INPUT_FLAG | wxSOCKET_OUTPUT_FLAG | wxSOCKET_CONNECTION_FLAG | wxSOCKET_LOST_FLAG);
    m_socket->Notify(true);

    wxIPV4address address;
    bool ok = address.Hostname(m_host);
    if (ok)
        ok = m_port != 0 ? address.Service(m_port) : address.Service(m_service);
    if (ok && m_socket->Connect(address, false))
    {
        OnConnect(wxSOCKET_CONNECTION);
        return true;
    }
    if (ok && m_socket->LastError() == wxSOCKET_WOULDBLOCK)
        return true; // the connection or loss event follows
    OnLost();
    return false;
}

bool wxCmdlineProtocol::Close()
{
    ++m_handler.m_serial;
    std::fill(m_out.begin(), m_out.end(), '\0');
    m_out.clear();
    if (!m_socket)
        return true;
    // events still queued for it carry an old serial and are dropped
    m_socket->Notify(false);
    m_socket->Close();
    m_socket.reset();
    return true;
}

void wxCmdlineProtocol::WriteBytes(const std::string& bytes)
{
    if (!IsConnected())
        return;
    m_out += bytes;
    Flush();
}

void wxCmdlineProtocol::Flush()
{
    while (!m_out.empty() && IsConnected())
    {
        const size_t chunk = m_out.size() < 65536 ? m_out.size() : 65536;
        m_socket->Write(m_out.data(), static_cast<wxUint32>(chunk));
        const size_t written = m_socket->LastCount();
        if (written == 0 || written > chunk)
            return; // the output event continues
        m_out.erase(0, written);
    }
}

void wxCmdlineProtocol::OnSocketEvent(wxSocketNotify event)
{
    switch (event)
    {
    case wxSOCKET_INPUT:
        OnInput();
        break;
    case wxSOCKET_OUTPUT:
        Flush();
        break;
    case wxSOCKET_CONNECTION:
        OnConnect(event);
        break;
    case wxSOCKET_LOST:
        OnLost();
        break;
    default:
        break;
    }
}

void wxCmdlineProtocol::OnInput()
{
    if (!m_socket)
        return;
    char buf[4096];
    m_socket->Read(buf, sizeof buf);
    const wxUint32 n = m_socket->LastCount();
    if (n > 0 && n <= sizeof buf)
        Feed(buf, n);
}

void wxCmdlineProtocol::Feed(const char* data, size_t length)
{
    const int serial = m_handler.m_serial;
    for (size_t i = 0; i < length; ++i)
    {
        const char c = data[i];
        if (c == '\n')
        {
            TakeLine();
            // the reply closed or restarted the connection: the rest is stale
            if (m_handler.m_serial != serial)
                return;
            continue;
        }
        if (m_line.size() < MAX_LINE)
            m_line += c;
    }
}

void wxCmdlineProtocol::TakeLine()
{
    std::string line;
    line.swap(m_line);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    if (line.size() < 3 || !std::isdigit(static_cast<unsigned char>(line[0])) ||
        !std::isdigit(static_cast<unsigned char>(line[1])) || !std::isdigit(static_cast<unsigned char>(line[2])))
        return;
    if (line.size() > 3 && line[3] != ' ')
        return; // "NNN-": more lines of this reply follow
    const int code = (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
    if (code < 200 || code > 554)
        return;
    EvaluateLine(wxString(line.data(), wxConvISO8859_1, line.size()));
}
