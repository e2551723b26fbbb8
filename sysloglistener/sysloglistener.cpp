#include "sysloglistener/sysloglistener.h"

#include "sysloglistener/beepsession.h"
#include "sysloglistener/syslogparser.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace
{
const size_t kDatagramsPerTurn = 256;
const size_t kAcceptsPerTurn = 16;
const size_t kReadPerTurn = 65536; // per session and poll turn
const int kOptionCount = 8;

struct COptionRange
{
    int lo, hi, def;
};

const COptionRange kRanges[kOptionCount] = {
    {0, 0, 0},                 // unused
    {0, SL_LISTEN_ALL, SL_LISTEN_UDP},
    {0, 65535, 601},
    {1, 256, 16},
    {0, 65535, 514},
    {480, 65535, 8192},
    {100, 86400000, 300000},
    {100, 3600000, 30000},
};

long long NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::string Errno(int err)
{
    char buf[128];
    return std::string(strerror_r(err, buf, sizeof buf));
}
} // namespace

CSysLogListener::CSysLogListener()
{
    for (int i = 1; i < kOptionCount; ++i)
        m_options[i] = kRanges[i].def;
    m_wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

CSysLogListener::~CSysLogListener()
{
    for (CConnection& c : m_connections)
        close(c.fd);
    if (m_udpFd >= 0)
        close(m_udpFd);
    if (m_tcpFd >= 0)
        close(m_tcpFd);
    if (m_wakeFd >= 0)
        close(m_wakeFd);
}

cSysLogResult CSysLogListener::SetOption(cSysLogOption option, int value)
{
    const int i = static_cast<int>(option);
    if (i < 1 || i >= kOptionCount)
        return SLR_BAD_OPTION;
    if (m_setUp)
        return SLR_ALREADY_SET_UP;
    if (value < kRanges[i].lo || value > kRanges[i].hi)
        return SLR_BAD_VALUE;
    m_options[i] = value;
    return SLR_OK;
}

int CSysLogListener::GetOption(cSysLogOption option) const
{
    const int i = static_cast<int>(option);
    return i >= 1 && i < kOptionCount ? m_options[i] : -1;
}

cSysLogResult CSysLogListener::SetBindAddress(const std::string& address)
{
    if (m_setUp)
        return SLR_ALREADY_SET_UP;
    in_addr a{};
    if (inet_pton(AF_INET, address.c_str(), &a) != 1)
        return SLR_BAD_VALUE;
    m_bindAddress = address;
    return SLR_OK;
}

bool CSysLogListener::OpenSocket(bool udp, int port, int& fd, int& bound)
{
    const char* kind = udp ? "UDP" : "TCP";
    fd = socket(AF_INET, (udp ? SOCK_DGRAM : SOCK_STREAM) | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
    {
        m_error += std::string(m_error.empty() ? "" : "; ") + "cannot create a " + kind + " socket: " +
                   Errno(errno);
        return false;
    }
    const int one = 1;
    if (!udp)
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    else
    {
        const int size = 4 * 1024 * 1024; // the kernel caps it at its own limit
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    }
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, m_bindAddress.c_str(), &a.sin_addr);
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || (!udp && listen(fd, 16) != 0))
    {
        const int err = errno;
        close(fd);
        fd = -1;
        std::string text = std::string("cannot bind ") + kind + " port " + std::to_string(port) + " on " +
                           m_bindAddress + ": " + Errno(err);
        if (err == EACCES && port < 1024)
            text += " (ports below 1024 need CAP_NET_BIND_SERVICE)";
        m_error += (m_error.empty() ? "" : "; ") + text;
        m_failedPorts.push_back(port);
        return false;
    }
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    bound = ntohs(a.sin_port);
    return true;
}

cSysLogResult CSysLogListener::SetupListeners(CSysLogCallback callback, void* user)
{
    if (m_setUp)
        return SLR_ALREADY_SET_UP;
    if (!callback)
        return SLR_BAD_VALUE;
    if (m_wakeFd < 0)
    {
        m_error = "cannot create the wake-up descriptor";
        return SLR_SYSTEM_ERROR;
    }
    const int which = m_options[SLOPT_LISTENERS];
    if (which == 0)
    {
        m_error = "no listener chosen";
        return SLR_NO_LISTENER;
    }
    m_callback = callback;
    m_user = user;
    m_setUp = true;
    m_error.clear();
    m_failedPorts.clear();
    m_buffer.resize(65536);
    bool ok = true;
    if (which & SL_LISTEN_UDP)
        ok = OpenSocket(true, m_options[SLOPT_UDP_PORT], m_udpFd, m_udpPort) && ok;
    if (which & (SL_LISTEN_3195_RAW | SL_LISTEN_3195_COOKED))
        ok = OpenSocket(false, m_options[SLOPT_3195_PORT], m_tcpFd, m_tcpPort) && ok;
    if (ok)
        return SLR_OK;
    return m_failedPorts.empty() ? SLR_SYSTEM_ERROR : SLR_BIND_FAILED;
}

void CSysLogListener::RequestStop()
{
    m_stop.store(true);
    if (m_wakeFd >= 0)
    {
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t n = write(m_wakeFd, &one, sizeof one);
    }
}

void CSysLogListener::Deliver(void* self, const CSysLogMessage& msg)
{
    CSysLogListener* me = static_cast<CSysLogListener*>(self);
    ++me->m_delivered;
    try
    {
        me->m_callback(me->m_user, msg);
    }
    catch (...)
    {
        // The owner's trouble; the listener goes on.
    }
}

void CSysLogListener::ReadDatagrams()
{
    const size_t maxMessage = static_cast<size_t>(m_options[SLOPT_MAX_MESSAGE]);
    for (size_t k = 0; k < kDatagramsPerTurn; ++k)
    {
        sockaddr_in from{};
        socklen_t fromLen = sizeof from;
        const ssize_t n = recvfrom(m_udpFd, m_buffer.data(), m_buffer.size(), MSG_DONTWAIT | MSG_TRUNC,
                                   reinterpret_cast<sockaddr*>(&from), &fromLen);
        if (n < 0)
            return; // EAGAIN, or an error the next turn sees again
        if (n == 0)
            continue;
        const size_t real = static_cast<size_t>(n);
        const size_t len = std::min({real, maxMessage, m_buffer.size()});
        if (!m_haveLast || from.sin_addr.s_addr != m_lastAddr || from.sin_port != m_lastPort)
        {
            char text[INET_ADDRSTRLEN] = "";
            inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
            m_msg.m_senderAddress = text;
            m_msg.m_senderPort = ntohs(from.sin_port);
            m_lastAddr = from.sin_addr.s_addr;
            m_lastPort = from.sin_port;
            m_haveLast = true;
        }
        m_msg.m_transport = SLT_UDP;
        m_msg.m_truncated = len < real;
        m_msg.m_raw.assign(m_buffer.data(), len);
        CSysLogParser::Parse(m_msg.m_raw, m_msg);
        Deliver(this, m_msg);
    }
}

void CSysLogListener::AcceptSessions(long long now)
{
    const int which = m_options[SLOPT_LISTENERS];
    for (size_t k = 0; k < kAcceptsPerTurn; ++k)
    {
        sockaddr_in from{};
        socklen_t fromLen = sizeof from;
        const int fd = accept4(m_tcpFd, reinterpret_cast<sockaddr*>(&from), &fromLen, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            return;
        if (m_connections.size() >= static_cast<size_t>(m_options[SLOPT_MAX_SESSIONS]))
        {
            ++m_refused;
            close(fd);
            continue;
        }
        ++m_accepted;
        const int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one); // replies go out whole per turn
        CSysLogMessage sender;
        char text[INET_ADDRSTRLEN] = "";
        inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
        sender.m_senderAddress = text;
        sender.m_senderPort = ntohs(from.sin_port);
        CConnection c;
        c.fd = fd;
        c.session = std::make_unique<CBeepSession>((which & SL_LISTEN_3195_RAW) != 0,
                                                   (which & SL_LISTEN_3195_COOKED) != 0,
                                                   static_cast<size_t>(m_options[SLOPT_MAX_MESSAGE]), sender,
                                                   &CSysLogListener::Deliver, this);
        c.session->Begin();
        c.lastInputMs = now;
        m_connections.push_back(std::move(c));
        ServeOutput(m_connections.back());
    }
}

bool CSysLogListener::ServeInput(CConnection& c, long long now)
{
    char buf[16384];
    size_t total = 0;
    while (total < kReadPerTurn && !c.session->Finished())
    {
        const ssize_t n = recv(c.fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n == 0)
            return false; // the peer closed
        if (n < 0)
            return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
        total += static_cast<size_t>(n);
        c.lastInputMs = now;
        const uint64_t framesBefore = c.session->FramesDone();
        if (!c.session->Feed(buf, static_cast<size_t>(n)))
        {
            m_lastSessionError = c.session->Error();
            ++m_aborted;
            return false;
        }
        // The frame clock restarts with every frame begun.
        if (!c.session->InsideFrame())
            c.frameSinceMs = 0;
        else if (c.session->FramesDone() != framesBefore || c.frameSinceMs == 0)
            c.frameSinceMs = now;
    }
    return true;
}

bool CSysLogListener::ServeOutput(CConnection& c)
{
    while (c.session->OutputSize() > 0)
    {
        const ssize_t n = send(c.fd, c.session->OutputData(), c.session->OutputSize(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n < 0)
            return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
        c.session->OutputSent(static_cast<size_t>(n));
    }
    return !c.session->Finished(); // all sent: a finished session closes now
}

void CSysLogListener::DropConnection(size_t index, const std::string& why)
{
    if (!why.empty())
    {
        m_lastSessionError = why;
        ++m_aborted;
    }
    close(m_connections[index].fd);
    m_connections[index] = std::move(m_connections.back());
    m_connections.pop_back();
}

int CSysLogListener::PollTimeout(long long now) const
{
    long long next = -1;
    for (const CConnection& c : m_connections)
    {
        long long due = c.lastInputMs + m_options[SLOPT_IDLE_TIMEOUT_MS];
        if (c.frameSinceMs)
            due = std::min(due, c.frameSinceMs + m_options[SLOPT_FRAME_TIMEOUT_MS]);
        if (next < 0 || due < next)
            next = due;
    }
    if (next < 0)
        return -1;
    return static_cast<int>(std::clamp(next - now + 1, 0LL, 60000LL));
}

cSysLogResult CSysLogListener::Run()
{
    if (!m_setUp)
        return SLR_NOT_SET_UP;
    if (m_udpFd < 0 && m_tcpFd < 0)
        return SLR_NO_LISTENER;
    std::vector<pollfd> fds;
    cSysLogResult result = SLR_OK;
    while (!m_stop.load())
    {
        fds.clear();
        fds.push_back({m_wakeFd, POLLIN, 0});
        fds.push_back({m_udpFd, POLLIN, 0}); // a negative descriptor is skipped by poll
        fds.push_back({m_tcpFd, POLLIN, 0});
        for (const CConnection& c : m_connections)
        {
            short events = c.session->Finished() ? 0 : POLLIN;
            if (c.session->OutputSize() > 0)
                events |= POLLOUT;
            fds.push_back({c.fd, events, 0});
        }
        const int r = poll(fds.data(), fds.size(), PollTimeout(NowMs()));
        if (r < 0)
        {
            if (errno == EINTR)
                continue;
            m_error = "poll failed: " + Errno(errno);
            result = SLR_SYSTEM_ERROR;
            break;
        }
        if (fds[0].revents)
        {
            uint64_t v;
            [[maybe_unused]] ssize_t n = read(m_wakeFd, &v, sizeof v);
        }
        if (m_stop.load())
            break;
        const long long now = NowMs();
        if (fds[1].revents)
            ReadDatagrams();
        // Sessions first (their slots in fds match m_connections), then new ones.
        for (size_t i = m_connections.size(); i-- > 0;)
        {
            CConnection& c = m_connections[i];
            const short ev = fds[3 + i].revents;
            bool keep = true;
            if (ev & (POLLIN | POLLHUP | POLLERR))
                keep = ServeInput(c, now);
            if (keep && c.session->OutputSize() > 0)
                keep = ServeOutput(c);
            else if (keep && c.session->Finished())
                keep = false;
            if (!keep)
            {
                DropConnection(i, std::string());
                continue;
            }
            if (now - c.lastInputMs >= m_options[SLOPT_IDLE_TIMEOUT_MS])
                DropConnection(i, "session idle too long");
            else if (c.frameSinceMs && now - c.frameSinceMs >= m_options[SLOPT_FRAME_TIMEOUT_MS])
                DropConnection(i, "frame not finished in time");
        }
        if (fds[2].revents)
            AcceptSessions(now);
    }
    for (CConnection& c : m_connections)
        close(c.fd);
    m_connections.clear();
    return result;
}
