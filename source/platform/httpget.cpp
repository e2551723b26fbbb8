#include "platform/httpget.h"

#include "platform/sockets.h"

#include <openssl/evp.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

int LeftMs(Clock::time_point deadline)
{
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return ms > 0 ? static_cast<int>(ms) : 0;
}

struct Fd
{
    int fd;
    ~Fd()
    {
        if (fd >= 0)
            close(fd);
    }
};

bool HeaderSafe(const std::string& s)
{
    for (unsigned char c : s)
        if (c < 32 || c == 127)
            return false;
    return true;
}
} // namespace

CHttpGet::CHttpGet(const std::string& host, uint16_t port, int timeoutMs)
    : m_host(host), m_port(port), m_timeoutMs(timeoutMs), m_status(0), m_connected(false)
{
}

void CHttpGet::SetHeader(const std::string& name, const std::string& value)
{
    if (HeaderSafe(name) && HeaderSafe(value) && name.find(':') == std::string::npos)
        m_headers += name + ": " + value + "\r\n";
}

void CHttpGet::SetCredentials(const std::string& user, const std::string& password)
{
    if (user.empty())
        return;
    const std::string plain = user + ":" + password;
    std::vector<unsigned char> out(4 * ((plain.size() + 2) / 3) + 1);
    int n = EVP_EncodeBlock(out.data(), reinterpret_cast<const unsigned char*>(plain.data()),
                            static_cast<int>(plain.size()));
    SetHeader("Authorization", "Basic " + std::string(reinterpret_cast<char*>(out.data()), static_cast<size_t>(n)));
}

bool CHttpGet::IsValidPath(const std::string& path)
{
    if (path.empty() || path[0] != '/')
        return false;
    for (unsigned char c : path)
        if (c <= 32 || c >= 127)
            return false;
    return true;
}

bool CHttpGet::Get(const std::string& path)
{
    m_status = 0;
    m_connected = false;
    m_body.clear();
    if (!IsValidPath(path) || !HeaderSafe(m_host))
        return false;
    AddrInfoPtr addr = ResolveHost(m_host.c_str(), m_port);
    if (!addr)
        return false;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(m_timeoutMs);

    Fd s{socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_TCP)};
    if (s.fd < 0)
        return false;
    if (connect(s.fd, addr->ai_addr, addr->ai_addrlen) != 0)
    {
        if (errno != EINPROGRESS || WaitSocket(s.fd, WAIT_WRITE, LeftMs(deadline)) <= 0)
            return false;
        int err = 0;
        socklen_t len = sizeof err;
        if (getsockopt(s.fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0)
            return false;
    }
    m_connected = true;

    const std::string request = "GET " + path + " HTTP/1.0\r\nHost: " + m_host + "\r\n" + m_headers + "\r\n";
    for (size_t sent = 0; sent < request.size();)
    {
        ssize_t n = send(s.fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n > 0)
            sent += static_cast<size_t>(n);
        else if (n < 0 && (errno == EAGAIN || errno == EINTR))
        {
            if (WaitSocket(s.fd, WAIT_WRITE, LeftMs(deadline)) <= 0)
                return false;
        }
        else
            return false;
    }

    std::string reply;
    char buf[4096];
    for (;;)
    {
        ssize_t n = recv(s.fd, buf, sizeof buf, 0);
        if (n > 0)
        {
            if (reply.size() + static_cast<size_t>(n) > kMaxReply)
                return false;
            reply.append(buf, static_cast<size_t>(n));
        }
        else if (n == 0)
            break;
        else if (errno == EAGAIN || errno == EINTR)
        {
            if (WaitSocket(s.fd, WAIT_READ, LeftMs(deadline)) <= 0)
                break;
        }
        else
            break;
    }

    // "HTTP/1.x NNN ..."
    if (reply.compare(0, 5, "HTTP/") != 0)
        return false;
    size_t sp = reply.find(' ');
    if (sp == std::string::npos || sp + 4 > reply.size())
        return false;
    m_status = std::atoi(reply.c_str() + sp + 1);
    size_t body = reply.find("\r\n\r\n");
    if (body != std::string::npos)
        m_body = reply.substr(body + 4);
    return m_status > 0;
}
