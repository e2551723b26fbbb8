#include "smtp/cmdlineprotocol.h"

#include <cctype>

wxCmdlineProtocol::wxCmdlineProtocol() : m_handler(*this)
{
}

wxCmdlineProtocol::~wxCmdlineProtocol()
{
    // the handler goes before the socket: no more events to it
    ++m_handler.m_serial;
    Notify(false);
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
    if (IsOk())
        Close();
    m_line.clear();
    m_connectionSerial = ++m_handler.m_serial;
    SetTimeout(20);
    SetFlags(wxSOCKET_BLOCK);
    SetEventHandler(m_handler, m_connectionSerial);
    SetNotify(wxSOCKET_INPUT_FLAG | wxSOCKET_CONNECTION_FLAG | wxSOCKET_LOST_FLAG);
    Notify(true);

    wxIPV4address address;
    bool ok = address.Hostname(m_host);
    if (ok)
        ok = m_port != 0 ? address.Service(m_port) : address.Service(m_service);
    if (ok)
        ok = wxSocketClient::Connect(address, true);
    if (!ok)
    {
        OnLost();
        return false;
    }
    OnConnect(wxSOCKET_CONNECTION);
    return true;
}

bool wxCmdlineProtocol::Close()
{
    ++m_handler.m_serial;
    return wxSocketClient::Close();
}

void wxCmdlineProtocol::WriteBytes(const std::string& bytes)
{
    if (!IsConnected() || bytes.empty())
        return;
    SetFlags(wxSOCKET_BLOCK | wxSOCKET_WAITALL);
    Write(bytes.data(), static_cast<wxUint32>(bytes.size()));
}

void wxCmdlineProtocol::OnSocketEvent(wxSocketNotify event)
{
    switch (event)
    {
    case wxSOCKET_INPUT:
        OnInput();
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
    char buf[4096];
    SetFlags(wxSOCKET_NOWAIT);
    Read(buf, sizeof buf);
    const wxUint32 n = LastCount();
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
