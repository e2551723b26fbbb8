#pragma once

#include "peers/childprocess.h"
#include "peers/routershell.h"

#include <string>

// A real OpenSSH server on 127.0.0.1 (/usr/sbin/sshd -D -e -f <generated config>)
// with its own host keys and user keys in a temp folder. The test user logs in and
// gets the scripted router shell (ForceCommand), or with UseMachineShell this
// machine's own busybox shell. Needs root and the test user.
class CSshdPeer
{
public:
    enum class Auth
    {
        Password,            // password (and publickey), UsePAM no
        KeyboardInteractive, // keyboard-interactive only, through PAM
        PublicKey,           // publickey only
        All                  // publickey, password and keyboard-interactive, through PAM
    };

    explicit CSshdPeer(Auth auth = Auth::Password, const CRouterShellOptions& shell = CRouterShellOptions());
    ~CSshdPeer();
    CSshdPeer(const CSshdPeer&) = delete;
    CSshdPeer& operator=(const CSshdPeer&) = delete;

    // Starts on a free port and waits until it listens (about 5 s at most). False with
    // Reason() when sshd, root or the test user is missing or sshd does not come up.
    bool Start();
    void Stop();
    // Serves this machine's busybox shell (interactive, prompt "# ", a clean environment)
    // to the unprivileged test user instead of the scripted router shell, for read-only
    // checks against the real kernel. Takes effect from the next Start; AddFile and
    // AddCommand then do nothing. The shell runs real commands: send it nothing that
    // changes the machine.
    void UseMachineShell();
    // New host keys, then a restart on the same port.
    bool RegenerateHostKeys();
    const std::string& Reason() const { return m_reason; }

    int Port() const { return m_port; }
    const char* User() const { return kTestUser; }
    const char* Password() const { return kTestUserPassword; }
    // Private key files; the public key is the same path plus ".pub".
    std::string Ed25519Key() const { return m_dir + "/id_ed25519"; }  // no passphrase
    std::string EcdsaKey() const { return m_dir + "/id_ecdsa"; }      // EcdsaPassphrase()
    std::string RsaKey() const { return m_dir + "/id_rsa"; }          // no passphrase, authorized
    std::string UnknownKey() const { return m_dir + "/id_unknown"; }  // ed25519, not authorized
    static const char* EcdsaPassphrase() { return "ecdsa-Pass-0815"; }

    const std::string& Dir() const { return m_dir; }
    std::string ConfigPath() const { return m_dir + "/sshd_config"; }
    // Every byte the router shell received (all sessions, appended).
    std::string ReceivedLog() const;
    std::string ReceivedLogPath() const;
    // sshd's own log (LogLevel VERBOSE): show it when a test fails.
    std::string SshdLog() const;
    // A file served by "cat routerPath"; may be called before or after Start.
    void AddFile(const std::string& routerPath, const std::string& data);
    // A fixture answer for a command line (see CRouterShellOptions::AddCommand).
    void AddCommand(const std::string& commandLine, const std::string& reply, const std::string& mode = std::string());

    static const char* SshdPath() { return "/usr/sbin/sshd"; }
    static const char* BusyboxPath() { return "/bin/busybox"; }

private:
    bool Prepare();
    std::string InstallMachineShell();
    bool MakeHostKeys();
    bool Launch();
    bool Fail(const std::string& why);
    std::string Config() const;

    Auth m_auth;
    CRouterShellOptions m_shell;
    bool m_machineShell = false;
    std::string m_dir;
    std::string m_wrapper;
    std::string m_reason;
    int m_port = 0;
    CChildProcess m_process;
};
