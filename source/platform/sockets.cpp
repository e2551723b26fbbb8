#include "platform/sockets.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

bool InitSockets()
{
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = SIG_IGN;
    return sigaction(SIGPIPE, &sa, nullptr) == 0;
}

AddrInfoPtr ResolveHost(const char* host, uint16_t port)
{
    char service[8];
    std::snprintf(service, sizeof service, "%u", static_cast<unsigned>(port));
    return ResolveService(host, service);
}

AddrInfoPtr ResolveService(const char* host, const char* service)
{
    if (!host || !service)
        return nullptr;
    addrinfo hints;
    std::memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* res = nullptr;
    if (getaddrinfo(host, service, &hints, &res) != 0)
        return nullptr;
    return AddrInfoPtr(res);
}

int LastSocketError()
{
    return errno;
}

bool IsToleratedSocketError(int err)
{
    return err == 0 || err == EAGAIN || err == EWOULDBLOCK || err == EINTR || err == ETIMEDOUT;
}

bool SetSocketTimeouts(int fd, int ms)
{
    timeval tv;
    tv.tv_sec = ms / 1000;
    tv.tv_usec = (ms % 1000) * 1000;
    return setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) == 0 &&
           setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv) == 0;
}

bool SetNonBlocking(int fd, bool on)
{
    int flags = fcntl(fd, F_GETFL, 0);
    if (flags < 0)
        return false;
    flags = on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    return fcntl(fd, F_SETFL, flags) == 0;
}

int WaitSocket(int fd, int what, int ms)
{
    pollfd p;
    p.fd = fd;
    p.events = static_cast<short>(((what & WAIT_READ) ? POLLIN : 0) | ((what & WAIT_WRITE) ? POLLOUT : 0));
    p.revents = 0;
    int r;
    do
        r = poll(&p, 1, ms < 0 ? 0 : ms);
    while (r < 0 && errno == EINTR);
    if (r <= 0)
        return r;
    int ready = 0;
    if (p.revents & (POLLIN | POLLERR | POLLHUP | POLLNVAL))
        ready |= WAIT_READ;
    if (p.revents & POLLOUT)
        ready |= WAIT_WRITE;
    return ready;
}
