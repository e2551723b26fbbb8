#pragma once

#include "peers/childprocess.h"
#include "peers/routershell.h"

#include <string>

// A real telnet daemon on 127.0.0.1 running the scripted router shell:
//   Busybox:   busybox telnetd -F -K -p PORT -b 127.0.0.1 -l <shell script>
//   Inetutils: /usr/sbin/telnetd -h -E <shell script>, one per connection behind an
//              accept loop (it has no standalone mode); it sends CR NUL.
class CTelnetdPeer
{
public:
    enum class Kind { Busybox, Inetutils };

    explicit CTelnetdPeer(const CRouterShellOptions& shell = CRouterShellOptions(), Kind kind = Kind::Busybox);
    ~CTelnetdPeer();
    CTelnetdPeer(const CTelnetdPeer&) = delete;
    CTelnetdPeer& operator=(const CTelnetdPeer&) = delete;

    // Starts on a free port (busybox: on `port` when not 0, e.g. to come back where it
    // was) and waits until it listens (about 5 s at most). False with Reason() when the
    // daemon is missing or does not come up.
    bool Start(int port = 0);
    void Stop();
    const std::string& Reason() const { return m_reason; }

    int Port() const { return m_port; }
    const CRouterShellOptions& Shell() const { return m_shell; }
    const std::string& Dir() const { return m_dir; }
    // Every byte the router shell received (all sessions, appended).
    std::string ReceivedLog() const;
    std::string ReceivedLogPath() const;
    // The daemon's own output (stderr).
    std::string DaemonLog() const;
    // A file served by "cat routerPath"; may be called before or after Start.
    void AddFile(const std::string& routerPath, const std::string& data);
    // A fixture answer for a command line (see CRouterShellOptions::AddCommand).
    void AddCommand(const std::string& commandLine, const std::string& reply, const std::string& mode = std::string());

    static const char* BusyboxPath() { return "/bin/busybox"; }
    static const char* InetutilsPath() { return "/usr/sbin/telnetd"; }

private:
    bool Prepare();
    bool Fail(const std::string& why);

    CRouterShellOptions m_shell;
    Kind m_kind;
    std::string m_dir;
    std::string m_wrapper;
    std::string m_reason;
    int m_port = 0;
    CChildProcess m_process;
};
