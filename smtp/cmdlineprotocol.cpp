/*
 * Runs a non-blocking client connection that a repeating timer moves forward. Connect starts the
 * socket and the timer; each Poll then completes the connecting, sends what is queued, reads input
 * and lastly tells of a loss. Events pass the handler's serial check, so a connection closed or
 * replaced inside a callback gets no further ones. Received bytes are cut into lines, and only
 * final reply lines reach EvaluateLine, whose answers come back through WriteBytes.
 */
#include "smtp/cmdlineprotocol.h"

#include "platform/sockets.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

namespace
{
AddrInfoPtr Resolve(const wxString& host, const wxString& service, unsigned short port)
{
    if (port != 0)
        return ResolveHost(host.utf8_string().c_str(), port);
    return ResolveService(host.utf8_string().c_str(), service.utf8_string().c_str());
}

// Reads per step at most this many times 4096 bytes; the rest waits for the next step.
constexpr int MAX_READS_PER_STEP = 16;
} // namespace

wxCmdlineProtocol::wxCmdlineProtocol() : m_handler(*this)
{
}

wxCmdlineProtocol::~wxCmdlineProtocol()
{
    // Close reports nothing, so no pure virtual callback is reached while the derived part is
    // already gone.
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
    m_broken = false;
    m_peerClosed = false;
    const int serial = m_connectionSerial = ++m_handler.m_serial;

    AddrInfoPtr address = Resolve(m_host, m_service, m_port);
    if (address)
        m_fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_fd >= 0 &&
        (connect(m_fd, address->ai_addr, address->ai_addrlen) == 0 || errno == EINPROGRESS || errno == EINTR))
    {
        // the first step tells whether the connection came about
        m_connecting = true;
        m_handler.Start(wxCmdlineProtocolSocketEventHandler::POLL_MS);
        return true;
    }
    // CloseSocket and not Close: the serial has to stay current, or OnSocket would drop the loss.
    // OnLost therefore runs before Connect returns.
    CloseSocket();
    m_handler.OnSocket(serial, wxSOCKET_LOST);
    return false;
}

// Ends the connection without calling OnLost; true even when nothing was open.
bool wxCmdlineProtocol::Close()
{
    // anything still due for this connection carries an old serial now
    ++m_handler.m_serial;
    CloseSocket();
    return true;
}

void wxCmdlineProtocol::CloseSocket()
{
    m_handler.Stop();
    // The queue can hold login data, so the bytes are overwritten before they are released.
    std::fill(m_out.begin(), m_out.end(), '\0');
    m_out.clear();
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_connecting = false;
}

// Without an established connection the bytes are dropped and nobody is told.
void wxCmdlineProtocol::WriteBytes(const std::string& bytes)
{
    if (!IsConnected())
        return;
    m_out += bytes;
    Flush();
}

void wxCmdlineProtocol::Flush()
{
    while (!m_out.empty() && IsConnected() && !m_broken)
    {
        // The socket may take only a part: of 1000 bytes with 600 taken, the 600 are zeroed and
        // erased and the loop offers the other 400. MSG_NOSIGNAL makes a write to a closed peer
        // fail with an error instead of raising SIGPIPE.
        const ssize_t n = ::send(m_fd, m_out.data(), m_out.size(), MSG_NOSIGNAL);
        if (n > 0)
        {
            std::fill(m_out.begin(), m_out.begin() + n, '\0');
            m_out.erase(0, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return; // the next step goes on
        // told as a loss by the step, not from inside the caller's reply handling
        m_broken = true;
        return;
    }
}

void wxCmdlineProtocol::Poll()
{
    // Kept for the whole step: a callback below may close or reconnect, which raises the handler's
    // serial, and Current(serial) then skips the rest.
    const int serial = m_connectionSerial;
    if (!Current(serial))
    {
        m_handler.Stop();
        return;
    }
    if (m_connecting)
    {
        const int ready = WaitSocket(m_fd, WAIT_WRITE, 0);
        if (ready == 0)
            return; // still connecting; the reply timer guards the wait
        // A writable socket only means that the connecting has ended; SO_ERROR tells whether it
        // succeeded.
        int err = 0;
        socklen_t len = sizeof err;
        if (ready < 0 || getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0)
        {
            CloseSocket();
            m_handler.OnSocket(serial, wxSOCKET_LOST);
            return;
        }
        // Cleared before the event, so that IsConnected holds and the callback can already write.
        m_connecting = false;
        m_handler.OnSocket(serial, wxSOCKET_CONNECTION);
    }
    if (Current(serial) && !m_out.empty())
        m_handler.OnSocket(serial, wxSOCKET_OUTPUT);
    if (Current(serial))
        m_handler.OnSocket(serial, wxSOCKET_INPUT);
    // Comes after the reading, so replies that arrived ahead of the peer's close are evaluated
    // before the loss is told.
    if (Current(serial) && (m_broken || m_peerClosed))
    {
        CloseSocket();
        m_handler.OnSocket(serial, wxSOCKET_LOST);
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
    const int serial = m_connectionSerial;
    char buf[4096];
    // 16 reads of 4096 bytes make at most 65536 bytes per step, so a fast sender cannot hold up
    // the GUI thread. The connection is checked again each time because Feed may have closed it.
    for (int i = 0; i < MAX_READS_PER_STEP && IsConnected() && Current(serial); ++i)
    {
        const ssize_t n = ::recv(m_fd, buf, sizeof buf, 0);
        if (n > 0)
        {
            Feed(buf, static_cast<size_t>(n));
            continue;
        }
        // Zero bytes mean that the peer closed its side; this is just noted here, and Poll tells
        // of the loss.
        if (n == 0)
            m_peerClosed = true;
        else if (errno == EINTR)
            continue;
        else if (errno != EAGAIN && errno != EWOULDBLOCK)
            m_broken = true;
        return;
    }
}

// An unfinished line stays in m_line, so a reply split over two reads is joined.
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
        // Bytes beyond MAX_LINE are dropped up to the next line feed; the reply code at the front
        // survives.
        if (m_line.size() < MAX_LINE)
            m_line += c;
    }
}

void wxCmdlineProtocol::TakeLine()
{
    std::string line;
    // Empties m_line before EvaluateLine, which may start a new connection.
    line.swap(m_line);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    if (line.size() < 3 || !std::isdigit(static_cast<unsigned char>(line[0])) ||
        !std::isdigit(static_cast<unsigned char>(line[1])) || !std::isdigit(static_cast<unsigned char>(line[2])))
        return;
    if (line.size() > 3 && line[3] != ' ')
        return; // "NNN-": more lines of this reply follow
    // "250 OK" gives 2 * 100 + 5 * 10 + 0 = 250. A code outside 200 to 554 is dropped, so the
    // waiting state does not see it and its timer runs on.
    const int code = (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
    if (code < 200 || code > 554)
        return;
    EvaluateLine(wxString(line.data(), wxConvISO8859_1, line.size()));
}
