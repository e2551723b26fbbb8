#include "peers/telnetdpeer.h"

#include "peers/testutil.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

CTelnetdPeer::CTelnetdPeer(const CRouterShellOptions& shell, Kind kind) : m_shell(shell), m_kind(kind)
{
}

CTelnetdPeer::~CTelnetdPeer()
{
    Stop();
    if (!m_dir.empty())
        testutil::RemoveTree(m_dir);
}

bool CTelnetdPeer::Fail(const std::string& why)
{
    m_reason = why;
    return false;
}

bool CTelnetdPeer::Prepare()
{
    if (!m_dir.empty())
        return true;
    m_dir = testutil::MakeTempDir("telnetd");
    m_wrapper = m_shell.Install(m_dir, &m_reason);
    return !m_wrapper.empty();
}

bool CTelnetdPeer::Start(int port)
{
    Stop();
    const char* daemon = m_kind == Kind::Busybox ? BusyboxPath() : InetutilsPath();
    if (access(daemon, X_OK) != 0)
        return Fail(std::string(daemon) + " not installed");
    if (!Prepare())
        return false;
    std::string log = m_dir + "/daemon.log";
    if (m_kind == Kind::Inetutils)
    {
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 8) != 0 ||
            getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        {
            if (fd >= 0)
                close(fd);
            return Fail("no listening socket");
        }
        m_port = ntohs(a.sin_port);
        bool ok = m_process.StartAcceptLoop(fd, {daemon, "-h", "-E", m_wrapper}, log, &m_reason);
        close(fd);
        return ok;
    }
    // The port may be taken between FreePort and bind; then try another.
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        m_port = port ? port : testutil::FreePort();
        std::string issue = m_dir + "/issue";
        testutil::WriteFile(issue, "");
        if (!m_process.Start({daemon, "telnetd", "-F", "-K", "-p", std::to_string(m_port), "-b", "127.0.0.1",
                              "-f", issue, "-l", m_wrapper},
                             log, &m_reason))
            return false;
        long long end = testutil::NowMs() + 5000;
        while (testutil::NowMs() < end && m_process.Running())
        {
            if (testutil::ProcessListensOn(m_process.Pid(), m_port))
                return true;
            testutil::SleepMs(5);
        }
        m_process.Stop();
    }
    return Fail("busybox telnetd did not come up: " + DaemonLog());
}

void CTelnetdPeer::Stop()
{
    m_process.Stop();
}

std::string CTelnetdPeer::ReceivedLog() const
{
    return m_dir.empty() ? std::string() : testutil::ReadFile(ReceivedLogPath());
}

std::string CTelnetdPeer::ReceivedLogPath() const
{
    return CRouterShellOptions::LogPath(m_dir);
}

std::string CTelnetdPeer::DaemonLog() const
{
    return m_dir.empty() ? std::string() : testutil::ReadFile(m_dir + "/daemon.log");
}

void CTelnetdPeer::AddFile(const std::string& routerPath, const std::string& data)
{
    if (Prepare())
        CRouterShellOptions::AddFile(m_dir, routerPath, data);
}

void CTelnetdPeer::AddCommand(const std::string& commandLine, const std::string& reply, const std::string& mode)
{
    if (Prepare())
        CRouterShellOptions::AddCommand(m_dir, commandLine, reply, mode);
}
