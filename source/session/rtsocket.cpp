#include "session/rtsocket.h"

#include "platform/sockets.h"
#include "core/rtexception.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace
{
const int kIoTimeoutMs = 1000;
const int kConnectWaitMs = 10000;
const int kCloseLingerMs = 500;
const int kDrainWaitMs = 25;
} // namespace

CRTSocket::CRTSocket() : m_connected(false), m_fd(-1)
{
    m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (m_fd < 0)
        throw CRTException(RTE_SETUP);
    SetSocketTimeouts(m_fd, kIoTimeoutMs);
}

CRTSocket::~CRTSocket()
{
    CloseTcp();
}

void CRTSocket::Connect(const std::string& host, uint16_t port)
{
    if (m_fd < 0)
        throw CRTException(RTE_SOCKET);
    AddrInfoPtr addr = ResolveHost(host.c_str(), port);
    if (!addr)
        throw CRTException(RTE_SETUP);

    SetNonBlocking(m_fd, true);
    bool ok = false;
    if (connect(m_fd, addr->ai_addr, addr->ai_addrlen) == 0)
        ok = true;
    else if (errno == EINPROGRESS && PollReadable(kConnectWaitMs))
    {
        // A refused connect also shows as readable: the pending error tells them apart.
        int err = 0;
        socklen_t len = sizeof err;
        ok = getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0;
    }
    SetNonBlocking(m_fd, false);
    if (!ok)
        throw CRTException(RTE_CONNECT);
    m_connected = true;
}

void CRTSocket::RequireConnected() const
{
    if (m_fd < 0 || !m_connected)
        throw CRTException(RTE_SOCKET);
}

int CRTSocket::Send(const char* bytes, int length)
{
    RequireConnected();
    ssize_t n = send(m_fd, bytes, static_cast<size_t>(length), MSG_NOSIGNAL);
    if (n < 0)
    {
        CheckError(LastSocketError());
        return -1;
    }
    return static_cast<int>(n);
}

int CRTSocket::Recv(char* buffer, int size)
{
    RequireConnected();
    ssize_t n = recv(m_fd, buffer, static_cast<size_t>(size), 0);
    if (n < 0)
    {
        CheckError(LastSocketError());
        return 0;
    }
    // The peer closed: the session is over, later calls must not count on it.
    if (n == 0 && size > 0)
        m_connected = false;
    return static_cast<int>(n);
}

int CRTSocket::CloseTcp()
{
    if (m_fd < 0)
        return -1;
    shutdown(m_fd, SHUT_RDWR);
    std::this_thread::sleep_for(std::chrono::milliseconds(kCloseLingerMs));
    int r = close(m_fd);
    m_fd = -1;
    return r;
}

int CRTSocket::Close()
{
    return CloseTcp();
}

int CRTSocket::Drain()
{
    bool cut = false;
    return DrainFor(-1, cut);
}

bool CRTSocket::DrainWithin(int maxMs)
{
    bool cut = false;
    DrainFor(maxMs, cut);
    return !cut;
}

int CRTSocket::DrainFor(int maxMs, bool& cut)
{
    char buf[1024] = {};
    int total = 0;
    const auto start = std::chrono::steady_clock::now();
    cut = false;
    while (WaitReadable(kDrainWaitMs))
    {
        int n = Recv(buf, sizeof buf);
        if (n <= 0)
            break;
        total += n;
        if (maxMs >= 0 && std::chrono::steady_clock::now() - start > std::chrono::milliseconds(maxMs))
        {
            cut = true;
            break;
        }
    }
    return total;
}

void CRTSocket::Login(const CConParams&)
{
}

bool CRTSocket::IsOpen() const
{
    return m_fd >= 0;
}

bool CRTSocket::IsConnected() const
{
    return m_connected;
}

bool CRTSocket::WaitReadable(int ms)
{
    RequireConnected();
    int r = WaitSocket(m_fd, WAIT_READ, ms);
    if (r < 0)
    {
        CheckError(LastSocketError());
        return false;
    }
    return (r & WAIT_READ) != 0;
}

bool CRTSocket::PollReadable(int ms)
{
    if (m_fd < 0)
        throw CRTException(RTE_SOCKET);
    int r = WaitSocket(m_fd, WAIT_READ, ms);
    return r > 0 && (r & WAIT_READ) != 0;
}

wxString CRTSocket::GetLineEnd() const
{
    return wxS("\r\n");
}

void CRTSocket::CheckError(int err)
{
    if (IsToleratedSocketError(err))
        return;
    m_connected = false;
    throw CRTException(RTE_SOCKET);
}
