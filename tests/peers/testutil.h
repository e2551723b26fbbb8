#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// Small helpers shared by the tests.
namespace testutil
{
// A loopback TCP port nobody listens on right now.
int FreePort();
// A fresh private folder under the system temp folder; removed by RemoveTree.
std::string MakeTempDir(const std::string& tag);
void RemoveTree(const std::string& path);
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& data, int mode = 0644);
// Path of a file under tests/.
std::string TestsPath(const std::string& rel);

// Copies a folder tree (files and folders only).
bool CopyTree(const std::string& from, const std::string& to);
// The first of paths that can be run; empty when none can.
std::string FindProgram(const std::vector<std::string>& paths);
// True for this machine's host name, whole or cut at its first dot.
bool IsThisHost(const std::string& name);
// Single-quoted for /bin/sh.
std::string ShellQuote(const std::string& text);
// Milliseconds of a monotonic clock.
long long NowMs();
void SleepMs(int ms);

// True when process pid holds a listening TCP socket on 127.0.0.1:port.
bool ProcessListensOn(pid_t pid, int port);

// The text the router shell's "bigreply N" prints: N lines of 64 characters
// plus CR LF ("line %08d " and letters), lines counted from 1.
std::string BigReplyText(int lines);

// A UDP socket (CLOEXEC) bound to address:port, port 0 for any free one; -1 on failure.
int BindUdp(const char* address = "127.0.0.1", int port = 0);
// The port a socket is bound to.
int LocalPort(int fd);
// One datagram from a socket bound to `from` to 127.0.0.1:port.
bool SendUdp(const char* from, int port, const std::string& data);

// Plain loopback client helpers (blocking socket, CLOEXEC). -1 on failure.
int ConnectLoopback(int port, int timeoutMs = 2000);
bool SendAll(int fd, const std::string& data);
// Appends to `got` until it contains `needle` or timeoutMs passes; true when found.
// With telnet set, negotiation is answered and removed (see AnswerTelnet).
bool RecvUntil(int fd, std::string& got, const std::string& needle, int timeoutMs,
               bool telnet = false);
// Appends to `got` until idleMs of silence, the peer closes or timeoutMs passes.
void RecvIdle(int fd, std::string& got, int idleMs, int timeoutMs, bool telnet = false);
// Telnet client side: answers the negotiation in data (DO x -> WONT x, WILL ECHO and
// WILL SGA -> DO, other WILL -> DONT), skips subnegotiation and returns the rest.
std::string AnswerTelnet(int fd, const std::string& data);
} // namespace testutil
