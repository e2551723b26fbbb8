#include "peers/scriptedserver.h"

#include "peers/testutil.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

CScriptedServer::~CScriptedServer()
{
    Stop();
}

CScriptedServer& CScriptedServer::Add(Kind kind, const std::string& data, int ms, size_t count)
{
    m_steps.push_back(Step{kind, data, ms, count});
    return *this;
}

CScriptedServer& CScriptedServer::Send(const std::string& bytes) { return Add(Kind::Send, bytes, 0, 0); }
CScriptedServer& CScriptedServer::SendBytewise(const std::string& bytes, int gapMs)
{
    return Add(Kind::SendBytewise, bytes, gapMs, 0);
}
CScriptedServer& CScriptedServer::Pause(int ms) { return Add(Kind::Pause, {}, ms, 0); }
CScriptedServer& CScriptedServer::Expect(size_t count, int timeoutMs)
{
    return Add(Kind::Expect, {}, timeoutMs, count);
}
CScriptedServer& CScriptedServer::ExpectText(const std::string& text, int timeoutMs)
{
    return Add(Kind::ExpectText, text, timeoutMs, 0);
}
CScriptedServer& CScriptedServer::ReadIdle(int idleMs, int timeoutMs)
{
    return Add(Kind::ReadIdle, {}, timeoutMs, static_cast<size_t>(idleMs));
}
CScriptedServer& CScriptedServer::Reset() { return Add(Kind::Reset, {}, 0, 0); }
CScriptedServer& CScriptedServer::Close() { return Add(Kind::Close, {}, 0, 0); }

std::string CScriptedServer::Iac(int cmd, int option)
{
    return std::string{char(255), static_cast<char>(cmd), static_cast<char>(option)};
}

bool CScriptedServer::Start()
{
    Stop();
    m_stop = false;
    if (pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    m_listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listen < 0)
        return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t len = sizeof a;
    if (bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(m_listen, 8) != 0 ||
        getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len) != 0)
    {
        close(m_listen);
        m_listen = -1;
        return false;
    }
    m_port = ntohs(a.sin_port);
    m_thread = std::thread([this] { Serve(); });
    return true;
}

void CScriptedServer::Stop()
{
    m_stop = true;
    if (m_wake[1] >= 0)
    {
        char c = 1;
        (void)!write(m_wake[1], &c, 1);
    }
    if (m_thread.joinable())
        m_thread.join();
    for (int* fd : {&m_listen, &m_wake[0], &m_wake[1]})
    {
        if (*fd >= 0)
            close(*fd);
        *fd = -1;
    }
    m_changed.notify_all();
}

void CScriptedServer::Serve()
{
    while (!Stopping())
    {
        pollfd p[2] = {{m_listen, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (poll(p, 2, -1) <= 0 || (p[1].revents & POLLIN))
            continue;
        int fd = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        size_t conn;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            conn = m_received.size();
            m_received.emplace_back();
        }
        m_changed.notify_all();
        bool open = RunScript(fd, conn);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_scriptsDone;
        }
        m_changed.notify_all();
        if (open)
        {
            while (ReadFor(fd, conn, 1000) >= 0)
            {
            }
            close(fd);
        }
    }
}

int CScriptedServer::ReadFor(int fd, size_t conn, int ms)
{
    if (Stopping())
        return -1;
    pollfd p[2] = {{fd, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
    int r = poll(p, 2, ms < 0 ? 0 : ms);
    if (Stopping() || (p[1].revents & POLLIN))
        return -1;
    if (r <= 0)
        return 0;
    char buf[65536];
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return 0;
    if (n <= 0)
        return -1;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_received[conn].append(buf, static_cast<size_t>(n));
        m_all.append(buf, static_cast<size_t>(n));
    }
    m_changed.notify_all();
    return 1;
}

bool CScriptedServer::SendData(int fd, const std::string& data)
{
    size_t done = 0;
    while (done < data.size() && !Stopping())
    {
        ssize_t n = send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n > 0)
        {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return false;
        pollfd p[2] = {{fd, POLLOUT, 0}, {m_wake[0], POLLIN, 0}};
        poll(p, 2, 1000);
    }
    return done == data.size();
}

bool CScriptedServer::RunScript(int fd, size_t conn)
{
    using testutil::NowMs;
    bool peerGone = false;
    // Records whatever is pending without waiting.
    auto poll0 = [&] {
        while (!peerGone)
        {
            int r = ReadFor(fd, conn, 0);
            if (r < 0)
                peerGone = true;
            if (r <= 0)
                break;
        }
    };
    // Reads until the deadline or until done() holds.
    auto readUntil = [&](long long end, auto done) {
        while (!Stopping() && !peerGone && !done())
        {
            long long left = end - NowMs();
            if (left <= 0)
                break;
            if (ReadFor(fd, conn, static_cast<int>(left)) < 0)
                peerGone = true;
        }
    };
    auto receivedNow = [&] {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_received[conn].size();
    };
    for (const Step& step : m_steps)
    {
        if (Stopping())
            break;
        switch (step.kind)
        {
        case Kind::Send:
            poll0();
            if (!SendData(fd, step.data))
                peerGone = true;
            break;
        case Kind::SendBytewise:
            for (char c : step.data)
            {
                if (Stopping())
                    break;
                if (!SendData(fd, std::string(1, c)))
                    peerGone = true;
                readUntil(NowMs() + step.ms, [] { return false; });
            }
            break;
        case Kind::Pause:
            readUntil(NowMs() + step.ms, [] { return false; });
            break;
        case Kind::Expect:
        {
            size_t want = receivedNow() + step.count;
            readUntil(NowMs() + step.ms, [&] { return receivedNow() >= want; });
            break;
        }
        case Kind::ExpectText:
        {
            size_t from = receivedNow();
            readUntil(NowMs() + step.ms, [&] {
                std::lock_guard<std::mutex> lock(m_mutex);
                return m_received[conn].find(step.data, from) != std::string::npos;
            });
            break;
        }
        case Kind::ReadIdle:
        {
            long long end = NowMs() + step.ms;
            while (!Stopping() && !peerGone && NowMs() < end)
            {
                long long left = end - NowMs();
                int r = ReadFor(fd, conn, static_cast<int>(std::min<long long>(left, step.count)));
                if (r < 0)
                    peerGone = true;
                if (r <= 0)
                    break;
            }
            break;
        }
        case Kind::Reset:
        {
            poll0();
            linger l{1, 0};
            setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
            close(fd);
            return false;
        }
        case Kind::Close:
            poll0();
            shutdown(fd, SHUT_WR);
            readUntil(NowMs() + 200, [] { return false; });
            close(fd);
            return false;
        }
    }
    return true;
}

std::string CScriptedServer::Received() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_all;
}

std::string CScriptedServer::ReceivedOn(size_t n) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return n < m_received.size() ? m_received[n] : std::string();
}

size_t CScriptedServer::Connections() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_received.size();
}

bool CScriptedServer::WaitReceived(size_t count, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&] { return m_all.size() >= count; });
}

bool CScriptedServer::WaitConnections(size_t count, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&] { return m_received.size() >= count; });
}

bool CScriptedServer::WaitScriptDone(size_t n, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&] { return m_scriptsDone > n; });
}
