#pragma once

// Header only: it needs the session library, which not every test program links.

#include "core/conparams.h"
#include "peers/routershell.h"
#include "peers/sshdpeer.h"
#include "peers/telnetdpeer.h"
#include "session/memhostkeystore.h"
#include "session/rsshsocket.h"

#include <memory>
#include <string>

// The scripted router shell behind busybox telnetd or sshd, and the connection to it.
class CPeerRouter
{
public:
    // A Linux fixture: over telnet "login:" then the password "linux-pw", over SSH the
    // test user's login.
    CPeerRouter(bool ssh, const std::string& fixture) : CPeerRouter(ssh, LinuxShell(ssh, fixture)) {}
    // The shell as given behind either daemon.
    CPeerRouter(bool ssh, const CRouterShellOptions& shell) : m_ssh(ssh), m_shell(shell)
    {
        if (ssh)
            m_sshd = std::make_unique<CSshdPeer>(CSshdPeer::Auth::Password, shell);
        else
            m_telnetd = std::make_unique<CTelnetdPeer>(shell);
    }
    ~CPeerRouter()
    {
        if (m_keysInstalled)
            CRSSHSocket::SetHostKeyStore(nullptr);
    }
    CPeerRouter(const CPeerRouter&) = delete;
    CPeerRouter& operator=(const CPeerRouter&) = delete;

    // Starts the daemon (telnetd on port when not 0); false with Reason().
    bool Start(int port = 0) { return m_ssh ? m_sshd->Start() : m_telnetd->Start(port); }
    // Starts the daemon; *why is Reason() either way.
    bool Start(std::string& why)
    {
        const bool ok = Start();
        why = Reason();
        return ok;
    }
    void Stop() { m_ssh ? m_sshd->Stop() : m_telnetd->Stop(); }
    std::string Reason() const { return m_ssh ? m_sshd->Reason() : m_telnetd->Reason(); }

    int Port() const { return m_ssh ? m_sshd->Port() : m_telnetd->Port(); }
    int Proto() const { return m_ssh ? CConParams::PROTO_SSH : CConParams::PROTO_TELNET; }
    wxString User() const { return m_ssh ? wxString(m_sshd->User()) : wxString::FromUTF8(m_shell.user); }
    wxString Password() const
    {
        return m_ssh ? wxString(m_sshd->Password()) : wxString::FromUTF8(m_shell.password);
    }

    // Loopback, port, user and password; over telnet the login prompt "login", over SSH
    // with a host-key store of its own installed for the socket (until destruction).
    CConParams Params()
    {
        CConParams p;
        p.m_host = wxS("127.0.0.1");
        if (m_ssh)
        {
            CRSSHSocket::SetHostKeyStore(&m_keys);
            m_keysInstalled = true;
            p.m_proto = CConParams::PROTO_SSH;
        }
        else
            p.m_loginPrompt = wxS("login");
        p.m_port = static_cast<uint16_t>(Port());
        p.m_user = User();
        p.m_password = Password();
        return p;
    }

    // What the shell received, and the daemon's own log.
    std::string Received() const { return m_ssh ? m_sshd->ReceivedLog() : m_telnetd->ReceivedLog(); }
    std::string DaemonLog() const { return m_ssh ? m_sshd->SshdLog() : m_telnetd->DaemonLog(); }

private:
    static CRouterShellOptions LinuxShell(bool ssh, const std::string& fixture)
    {
        CRouterShellOptions o;
        o.fixture = fixture;
        if (!ssh)
        {
            o.login = CRouterShellOptions::Login::LoginPassword;
            o.password = "linux-pw";
        }
        return o;
    }

    bool m_ssh;
    bool m_keysInstalled = false;
    CRouterShellOptions m_shell;
    CMemHostKeyStore m_keys;
    std::unique_ptr<CSshdPeer> m_sshd;
    std::unique_ptr<CTelnetdPeer> m_telnetd;
};

// A test name for a transport and a fixture: "Ssh_linux26_nogrep".
inline std::string TransportFixtureName(bool ssh, const std::string& fixture)
{
    std::string name = std::string(ssh ? "Ssh_" : "Telnet_") + fixture;
    for (char& c : name)
        if (c == '-')
            c = '_';
    return name;
}
