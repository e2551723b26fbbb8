#include "peers/netnamespace.h"

#include "peers/childprocess.h"
#include "peers/testutil.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <stdexcept>

namespace netns
{
namespace
{
bool WriteAllFd(int fd, const std::string& data)
{
    size_t done = 0;
    while (done < data.size())
    {
        ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Child side: make the namespaces; an error text when that fails.
std::string Enter()
{
    if (unshare(CLONE_NEWNET | CLONE_NEWNS) != 0)
        return std::string("unshare: ") + std::strerror(errno);
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return std::string("private mounts: ") + std::strerror(errno);
    if (mount("sysfs", "/sys", "sysfs", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0)
        return std::string("sysfs: ") + std::strerror(errno);
    return std::string();
}
} // namespace

std::string WhyUnavailable()
{
    if (geteuid() != 0)
        return "network namespaces for these tests need root";
    std::string result, error;
    if (!Run([] { return std::string("ok"); }, &result, &error, 5000))
        return "cannot make a network namespace: " + error;
    if (access("/usr/sbin/ip", X_OK) != 0)
        return "/usr/sbin/ip (iproute2) is missing";
    return std::string();
}

bool Run(const std::function<std::string()>& body, std::string* result, std::string* error, int timeoutMs)
{
    result->clear();
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
    {
        *error = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    const pid_t parent = getpid();
    pid_t pid = fork();
    if (pid == 0)
    {
        close(fds[0]);
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit(3);
        std::string reply, failure = Enter();
        if (failure.empty())
        {
            try
            {
                reply = body();
            }
            catch (const std::exception& e)
            {
                failure = e.what();
            }
            catch (...)
            {
                failure = "unknown exception";
            }
        }
        // First byte: 'R' result, 'E' error.
        WriteAllFd(fds[1], failure.empty() ? "R" + reply : "E" + failure);
        _exit(0);
    }
    close(fds[1]);
    if (pid < 0)
    {
        close(fds[0]);
        *error = std::string("fork: ") + std::strerror(errno);
        return false;
    }
    std::string got;
    const long long end = testutil::NowMs() + timeoutMs;
    bool timedOut = false;
    for (;;)
    {
        long long left = end - testutil::NowMs();
        if (left <= 0)
        {
            timedOut = true;
            break;
        }
        pollfd p{fds[0], POLLIN, 0};
        int r = poll(&p, 1, static_cast<int>(left));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            continue;
        char buf[4096];
        ssize_t n = read(fds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got.append(buf, static_cast<size_t>(n));
    }
    close(fds[0]);
    if (timedOut)
        kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
    {
    }
    if (timedOut)
    {
        *error = "namespace child ran out of time";
        return false;
    }
    if (got.empty() || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    {
        *error = "namespace child ended without a reply";
        return false;
    }
    if (got[0] != 'R')
    {
        *error = got.substr(1);
        return false;
    }
    *result = got.substr(1);
    return true;
}

void Ip(const std::vector<std::string>& args)
{
    std::vector<std::string> argv{"/usr/sbin/ip"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string output;
    if (CChildProcess::Run(argv, &output, 5000) != 0)
    {
        std::string line;
        for (const std::string& a : argv)
            line += a + " ";
        throw std::runtime_error(line + "failed: " + output);
    }
}

void UseHostsFile(const std::string& text)
{
    UseFile("/etc/hosts", text);
}

void UseFile(const std::string& target, const std::string& text)
{
    // A file bound over one whose own file is gone cannot be bound over again: the
    // earlier one goes first.
    static std::set<std::string> bound;
    if (bound.count(target) && umount2(target.c_str(), MNT_DETACH) != 0)
        throw std::runtime_error("unmount " + target + ": " + std::strerror(errno));
    bound.erase(target);
    const std::string dir = testutil::MakeTempDir("bound");
    const std::string path = dir + "/file";
    testutil::WriteFile(path, text);
    const int result = mount(path.c_str(), target.c_str(), nullptr, MS_BIND, nullptr);
    const int err = errno;
    // The mount keeps the file; nothing is left behind in the folder.
    testutil::RemoveTree(dir);
    if (result != 0)
        throw std::runtime_error("bind mount over " + target + ": " + std::strerror(err));
    bound.insert(target);
}
} // namespace netns
