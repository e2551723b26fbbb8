#include "peers/childprocess.h"

#include "peers/testutil.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace
{
std::vector<char*> ArgvOf(const std::vector<std::string>& argv)
{
    std::vector<char*> out;
    for (const std::string& a : argv)
        out.push_back(const_cast<char*>(a.c_str()));
    out.push_back(nullptr);
    return out;
}

// Child side after fork: only async-signal-safe calls from here on.
void PrepareChild(pid_t parent, int logFd, int keepFd)
{
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent)
        _exit(127);
    setpgid(0, 0);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    signal(SIGPIPE, SIG_DFL);
    int nullFd = open("/dev/null", O_RDWR);
    dup2(nullFd, 0);
    dup2(logFd >= 0 ? logFd : nullFd, 1);
    dup2(logFd >= 0 ? logFd : nullFd, 2);
    if (keepFd >= 0)
    {
        dup2(keepFd, 3);
        close_range(4, ~0U, 0);
    }
    else
    {
        close_range(3, ~0U, 0);
    }
}

[[noreturn]] void AcceptLoop(char* const* argv)
{
    pid_t self = getpid();
    for (;;)
    {
        while (waitpid(-1, nullptr, WNOHANG) > 0)
        {
        }
        pollfd p{3, POLLIN, 0};
        if (poll(&p, 1, 200) != 1)
            continue;
        int conn = accept4(3, nullptr, nullptr, 0);
        if (conn < 0)
            continue;
        pid_t pid = fork();
        if (pid == 0)
        {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != self)
                _exit(127);
            dup2(conn, 0);
            dup2(conn, 1);
            close_range(3, ~0U, 0);
            execv(argv[0], argv);
            _exit(127);
        }
        close(conn);
    }
}

// All processes below root, read from /proc.
std::set<pid_t> Descendants(pid_t root)
{
    std::multimap<pid_t, pid_t> children;
    DIR* d = opendir("/proc");
    if (!d)
        return {};
    while (dirent* e = readdir(d))
    {
        pid_t pid = static_cast<pid_t>(std::atoi(e->d_name));
        if (pid <= 0)
            continue;
        std::ifstream in(std::string("/proc/") + e->d_name + "/stat");
        std::string stat;
        std::getline(in, stat);
        size_t close = stat.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream s(stat.substr(close + 2));
        char state = 0;
        pid_t ppid = 0;
        s >> state >> ppid;
        children.emplace(ppid, pid);
    }
    closedir(d);
    std::set<pid_t> out;
    std::vector<pid_t> todo{root};
    while (!todo.empty())
    {
        pid_t p = todo.back();
        todo.pop_back();
        auto range = children.equal_range(p);
        for (auto it = range.first; it != range.second; ++it)
            if (out.insert(it->second).second)
                todo.push_back(it->second);
    }
    return out;
}
} // namespace

CChildProcess::~CChildProcess()
{
    Stop(200);
}

bool CChildProcess::Start(const std::vector<std::string>& argv, const std::string& logPath,
                          std::string* error)
{
    return Launch(argv, logPath, -1, error);
}

bool CChildProcess::StartAcceptLoop(int listenFd, const std::vector<std::string>& argv,
                                    const std::string& logPath, std::string* error)
{
    return Launch(argv, logPath, listenFd, error);
}

bool CChildProcess::Launch(const std::vector<std::string>& argv, const std::string& logPath,
                           int listenFd, std::string* error)
{
    Stop();
    if (argv.empty() || argv[0].empty() || argv[0][0] != '/' || access(argv[0].c_str(), X_OK) != 0)
    {
        if (error)
            *error = "not an executable absolute path: " + (argv.empty() ? std::string() : argv[0]);
        return false;
    }
    int logFd = -1;
    if (!logPath.empty())
    {
        logFd = open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (logFd < 0)
        {
            if (error)
                *error = "cannot open " + logPath + ": " + std::strerror(errno);
            return false;
        }
    }
    std::vector<char*> args = ArgvOf(argv);
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid == 0)
    {
        PrepareChild(parent, logFd, listenFd);
        if (listenFd >= 0)
            AcceptLoop(args.data());
        execv(args[0], args.data());
        _exit(127);
    }
    if (logFd >= 0)
        close(logFd);
    if (pid < 0)
    {
        if (error)
            *error = std::string("fork failed: ") + std::strerror(errno);
        return false;
    }
    setpgid(pid, pid);
    m_pid = pid;
    return true;
}

bool CChildProcess::Running()
{
    if (m_pid <= 0)
        return false;
    int status = 0;
    pid_t r = waitpid(m_pid, &status, WNOHANG);
    if (r == m_pid || (r < 0 && errno == ECHILD))
    {
        kill(-m_pid, SIGKILL);
        m_pid = -1;
        return false;
    }
    return true;
}

void CChildProcess::Stop(int graceMs)
{
    if (m_pid <= 0)
        return;
    std::set<pid_t> tree = Descendants(m_pid);
    kill(-m_pid, SIGTERM);
    kill(m_pid, SIGTERM);
    for (pid_t p : tree)
        kill(p, SIGTERM);
    long long end = testutil::NowMs() + graceMs;
    int status = 0;
    bool reaped = false;
    while (testutil::NowMs() < end)
    {
        pid_t r = waitpid(m_pid, &status, WNOHANG);
        if (r == m_pid || (r < 0 && errno == ECHILD))
        {
            reaped = true;
            break;
        }
        testutil::SleepMs(10);
    }
    for (pid_t p : Descendants(m_pid))
        tree.insert(p);
    kill(-m_pid, SIGKILL);
    for (pid_t p : tree)
        kill(p, SIGKILL);
    if (!reaped)
    {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, &status, 0);
    }
    m_pid = -1;
}

int CChildProcess::Run(const std::vector<std::string>& argv, std::string* output, int timeoutMs,
                       const std::string& input, int inputDelayMs)
{
    if (argv.empty() || argv[0].empty() || argv[0][0] != '/')
        return -1;
    int out[2], in[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        return -1;
    if (pipe2(in, O_CLOEXEC) != 0)
    {
        close(out[0]);
        close(out[1]);
        return -1;
    }
    std::vector<char*> args = ArgvOf(argv);
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid == 0)
    {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit(127);
        setpgid(0, 0);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        signal(SIGPIPE, SIG_DFL);
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(out[1], 2);
        close_range(3, ~0U, 0);
        execv(args[0], args.data());
        _exit(127);
    }
    close(out[1]);
    close(in[0]);
    if (pid < 0)
    {
        close(out[0]);
        close(in[1]);
        return -1;
    }
    setpgid(pid, pid);
    size_t sent = 0;
    if (input.empty())
    {
        close(in[1]);
        in[1] = -1;
    }
    else
    {
        fcntl(in[1], F_SETFL, O_NONBLOCK);
    }
    long long start = testutil::NowMs();
    long long end = start + timeoutMs;
    bool timedOut = false;
    for (;;)
    {
        long long left = end - testutil::NowMs();
        if (left <= 0)
        {
            timedOut = true;
            break;
        }
        bool feed = in[1] >= 0 && testutil::NowMs() >= start + inputDelayMs;
        if (in[1] >= 0 && !feed)
            left = std::max<long long>(1, std::min<long long>(left, start + inputDelayMs - testutil::NowMs()));
        pollfd p[2] = {{out[0], POLLIN, 0}, {in[1], POLLOUT, 0}};
        if (poll(p, feed ? 2 : 1, static_cast<int>(left)) <= 0)
            continue;
        if (feed && (p[1].revents & (POLLOUT | POLLERR | POLLHUP)))
        {
            ssize_t n = write(in[1], input.data() + sent, input.size() - sent);
            if (n > 0)
                sent += static_cast<size_t>(n);
            if (n < 0 || sent == input.size())
            {
                close(in[1]);
                in[1] = -1;
            }
        }
        if (p[0].revents & (POLLIN | POLLHUP | POLLERR))
        {
            char buf[8192];
            ssize_t n = read(out[0], buf, sizeof buf);
            if (n <= 0)
                break;
            if (output)
                output->append(buf, static_cast<size_t>(n));
        }
    }
    close(out[0]);
    if (in[1] >= 0)
        close(in[1]);
    if (timedOut)
        kill(-pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    kill(-pid, SIGKILL);
    if (timedOut || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}
