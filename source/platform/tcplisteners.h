#pragma once

#include "platform/tcplistener.h"

#include <string>
#include <vector>

// The sockets in listen state of a /proc/net/tcp (v6 false) or /proc/net/tcp6 text;
// lines that do not parse are skipped. Owners are not filled in.
std::vector<CTcpListener> ParseTcpListeners(const std::string& text, bool v6);

// The IPv4 and IPv6 listeners of procRoot/net/tcp and tcp6, each with the process that
// holds its socket (found through procRoot/PID/fd) and that process's executable
// (procRoot/PID/exe). Processes that cannot be read are skipped; a listener without a
// readable owner keeps pid -1 and an empty path.
std::vector<CTcpListener> ListTcpListeners(const std::string& procRoot = "/proc");
