#include "peers/sshdpeer.h"

#include "peers/testutil.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace
{
const char* kKeygen = "/usr/bin/ssh-keygen";

// A fresh key pair at path; false with *error on failure.
bool KeyGen(const std::string& path, const char* type, const char* bits, const std::string& passphrase,
            std::string* error)
{
    std::remove(path.c_str());
    std::remove((path + ".pub").c_str());
    std::string out;
    int rc = CChildProcess::Run({kKeygen, "-q", "-t", type, "-b", bits, "-N", passphrase, "-C", "velmora-test",
                                 "-f", path},
                                &out, 20000);
    if (rc != 0)
    {
        if (error)
            *error = std::string("ssh-keygen -t ") + type + " failed: " + out;
        return false;
    }
    return true;
}
} // namespace

CSshdPeer::CSshdPeer(Auth auth, const CRouterShellOptions& shell) : m_auth(auth), m_shell(shell)
{
}

CSshdPeer::~CSshdPeer()
{
    Stop();
    if (!m_dir.empty())
        testutil::RemoveTree(m_dir);
}

bool CSshdPeer::Fail(const std::string& why)
{
    m_reason = why;
    return false;
}

bool CSshdPeer::MakeHostKeys()
{
    return KeyGen(m_dir + "/ssh_host_ed25519_key", "ed25519", "256", "", &m_reason) &&
           KeyGen(m_dir + "/ssh_host_ecdsa_key", "ecdsa", "256", "", &m_reason);
}

bool CSshdPeer::Prepare()
{
    if (!m_wrapper.empty())
        return true;
    if (access(SshdPath(), X_OK) != 0 || access(kKeygen, X_OK) != 0)
        return Fail("openssh-server not installed");
    if (m_machineShell && access(BusyboxPath(), X_OK) != 0)
        return Fail(std::string(BusyboxPath()) + " not installed");
    if (geteuid() != 0)
        return Fail("the SSH peer needs root (sshd switches to the test user)");
    if (!TestUserExists(&m_reason))
        return false;
    if (m_dir.empty())
        m_dir = testutil::MakeTempDir("sshd");
    // sshd's privilege separation folder; the Debian service creates it at boot.
    mkdir("/run/sshd", 0755);
    if (!MakeHostKeys() || !KeyGen(Ed25519Key(), "ed25519", "256", "", &m_reason) ||
        !KeyGen(EcdsaKey(), "ecdsa", "256", EcdsaPassphrase(), &m_reason) ||
        !KeyGen(RsaKey(), "rsa", "2048", "", &m_reason) ||
        !KeyGen(UnknownKey(), "ed25519", "256", "", &m_reason))
        return false;
    std::string keys = testutil::ReadFile(Ed25519Key() + ".pub") + testutil::ReadFile(EcdsaKey() + ".pub") +
                       testutil::ReadFile(RsaKey() + ".pub");
    testutil::WriteFile(m_dir + "/authorized_keys", keys, 0644);
    // A link named apart from sshd: PAM then uses its "other" service, which has no
    // motd or login-uid modules.
    symlink(SshdPath(), (m_dir + "/velmora-sshd").c_str());
    std::string wrapper = m_machineShell ? InstallMachineShell() : m_shell.Install(m_dir, &m_reason);
    if (wrapper.empty())
        return false;
    m_wrapper = wrapper;
    return true;
}

void CSshdPeer::UseMachineShell()
{
    m_machineShell = true;
    if (!m_wrapper.empty())
        m_wrapper = InstallMachineShell();
}

std::string CSshdPeer::InstallMachineShell()
{
    // sshd has switched to the test user already; the script refuses to run as root.
    std::string path = m_dir + "/machineshell.sh";
    testutil::WriteFile(path,
                        "#!/bin/sh\n"
                        "# This machine's busybox shell for read-only checks; never as root.\n"
                        "[ \"$(id -u)\" = 0 ] && exit 1\n"
                        "cd / || exit 1\n"
                        "exec /usr/bin/env -i PATH=/usr/bin:/bin HOME=/ TERM=vt100 PS1='# ' " +
                            std::string(BusyboxPath()) + " sh -i\n",
                        0755);
    return path;
}

std::string CSshdPeer::Config() const
{
    bool pam = m_auth == Auth::KeyboardInteractive || m_auth == Auth::All;
    auto yes = [](bool on) { return on ? "yes" : "no"; };
    std::string c;
    c += "ListenAddress 127.0.0.1\n";
    c += "Port " + std::to_string(m_port) + "\n";
    c += "HostKey " + m_dir + "/ssh_host_ed25519_key\n";
    c += "HostKey " + m_dir + "/ssh_host_ecdsa_key\n";
    c += "PidFile " + m_dir + "/sshd.pid\n";
    c += "AuthorizedKeysFile " + m_dir + "/authorized_keys\n";
    c += std::string("UsePAM ") + yes(pam) + "\n";
    c += std::string("PasswordAuthentication ") + yes(m_auth == Auth::Password || m_auth == Auth::All) + "\n";
    c += std::string("KbdInteractiveAuthentication ") + yes(pam) + "\n";
    c += std::string("PubkeyAuthentication ") + yes(m_auth != Auth::KeyboardInteractive) + "\n";
    c += "StrictModes no\n"
         "PermitRootLogin no\n"
         "PermitEmptyPasswords no\n"
         "HostbasedAuthentication no\n"
         "KerberosAuthentication no\n"
         "GSSAPIAuthentication no\n"
         "AllowUsers " + std::string(kTestUser) + "\n"
         "ForceCommand " + m_wrapper + "\n"
         "AllowTcpForwarding no\n"
         "AllowAgentForwarding no\n"
         "AllowStreamLocalForwarding no\n"
         "X11Forwarding no\n"
         "PermitTunnel no\n"
         "PermitUserEnvironment no\n"
         "PrintMotd no\n"
         "PrintLastLog no\n"
         "UseDNS no\n"
         "MaxStartups 100\n"
         "LoginGraceTime 30\n"
         "LogLevel VERBOSE\n";
    return c;
}

bool CSshdPeer::Launch()
{
    std::string log = m_dir + "/sshd.log";
    testutil::WriteFile(ConfigPath(), Config(), 0644);
    if (!m_process.Start({m_dir + "/velmora-sshd", "-D", "-e", "-f", ConfigPath()}, log, &m_reason))
        return false;
    long long end = testutil::NowMs() + 5000;
    while (testutil::NowMs() < end && m_process.Running())
    {
        if (testutil::ProcessListensOn(m_process.Pid(), m_port))
            return true;
        testutil::SleepMs(5);
    }
    m_process.Stop();
    return Fail("sshd did not come up: " + SshdLog());
}

bool CSshdPeer::Start()
{
    Stop();
    if (!Prepare())
        return false;
    // The port may be taken between FreePort and bind; then try another.
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        m_port = testutil::FreePort();
        if (Launch())
            return true;
    }
    return false;
}

bool CSshdPeer::RegenerateHostKeys()
{
    if (m_port == 0 || m_wrapper.empty())
        return Fail("not started");
    Stop();
    if (!MakeHostKeys())
        return false;
    // The old listener has just closed; retry shortly when the port is not free yet.
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        if (Launch())
            return true;
        testutil::SleepMs(100);
    }
    return false;
}

void CSshdPeer::Stop()
{
    m_process.Stop();
}

std::string CSshdPeer::ReceivedLog() const
{
    return m_dir.empty() ? std::string() : testutil::ReadFile(ReceivedLogPath());
}

std::string CSshdPeer::ReceivedLogPath() const
{
    return CRouterShellOptions::LogPath(m_dir);
}

std::string CSshdPeer::SshdLog() const
{
    return m_dir.empty() ? std::string() : testutil::ReadFile(m_dir + "/sshd.log");
}

void CSshdPeer::AddFile(const std::string& routerPath, const std::string& data)
{
    if (!m_machineShell && Prepare())
        CRouterShellOptions::AddFile(m_dir, routerPath, data);
}

void CSshdPeer::AddCommand(const std::string& commandLine, const std::string& reply, const std::string& mode)
{
    if (!m_machineShell && Prepare())
        CRouterShellOptions::AddCommand(m_dir, commandLine, reply, mode);
}
