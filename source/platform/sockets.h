#pragma once

// Thin POSIX socket layer used by the router session, the syslog handling and the pinger.

#include <netdb.h>

#include <cstdint>
#include <memory>

// Makes writes to a closed peer harmless for the whole process (SIGPIPE ignored).
// Returns false when that could not be arranged.
bool InitSockets();

struct AddrInfoDeleter
{
    void operator()(addrinfo* a) const { if (a) freeaddrinfo(a); }
};
using AddrInfoPtr = std::unique_ptr<addrinfo, AddrInfoDeleter>;

// IPv4 TCP addresses of host:port, or null when the host does not resolve.
AddrInfoPtr ResolveHost(const char* host, uint16_t port);
// The same for a service given by name or number ("smtp", "25").
AddrInfoPtr ResolveService(const char* host, const char* service);

// errno of the last failed socket call.
int LastSocketError();
// Errors a blocking call with a time-out may give without anything being wrong.
bool IsToleratedSocketError(int err);

bool SetSocketTimeouts(int fd, int ms);
bool SetNonBlocking(int fd, bool on);

enum { WAIT_READ = 1, WAIT_WRITE = 2 };
// Waits up to ms for the directions in `what`; returns the ready directions (0 on
// time-out, -1 on error). Errors and hang-ups count as readable.
int WaitSocket(int fd, int what, int ms);
