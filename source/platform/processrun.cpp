#include "platform/processrun.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

extern char** environ;

namespace
{
using Clock = std::chrono::steady_clock;

int LeftMs(Clock::time_point deadline)
{
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return ms > 0 ? static_cast<int>(ms) : 0;
}

pid_t Spawn(const std::vector<std::string>& argv, int outFd)
{
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return -1;
    if (posix_spawnattr_init(&attr) != 0)
    {
        posix_spawn_file_actions_destroy(&actions);
        return -1;
    }
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    bool ok = posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0) == 0 &&
              posix_spawn_file_actions_adddup2(&actions, outFd, 1) == 0 &&
              posix_spawn_file_actions_adddup2(&actions, outFd, 2) == 0 &&
              posix_spawn_file_actions_addclosefrom_np(&actions, 3) == 0 &&
              posix_spawnattr_setsigmask(&attr, &none) == 0 &&
              posix_spawnattr_setsigdefault(&attr, &defaults) == 0 &&
              posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0;
    pid_t pid = -1;
    if (ok && posix_spawn(&pid, args[0], &actions, &attr, args.data(), environ) != 0)
        pid = -1;
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Waits for pid until the deadline, then kills it; the exit status or -1.
int Reap(pid_t pid, Clock::time_point deadline, bool kill_now)
{
    int status = 0;
    for (;;)
    {
        if (kill_now)
            kill(pid, SIGKILL);
        pid_t r = waitpid(pid, &status, kill_now ? 0 : WNOHANG);
        if (r == pid)
            return !kill_now && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (r < 0 && errno != EINTR)
            return -1;
        if (r == 0)
        {
            if (LeftMs(deadline) == 0)
                kill_now = true;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
}
} // namespace

int RunAndCapture(const std::vector<std::string>& argv, std::string* output, int timeoutMs,
                  const std::function<void()>& idle, size_t maxOutput)
{
    output->clear();
    if (argv.empty() || argv[0].empty() || argv[0][0] != '/')
        return -1;
    for (const std::string& a : argv)
        if (a.find('\0') != std::string::npos)
            return -1;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return -1;
    pid_t pid = Spawn(argv, fds[1]);
    close(fds[1]);
    if (pid < 0)
    {
        close(fds[0]);
        return -1;
    }
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs > 0 ? timeoutMs : 0);
    bool timedOut = false;
    char buf[8192];
    for (;;)
    {
        if (idle)
        {
            try
            {
                idle();
            }
            catch (...)
            {
                close(fds[0]);
                Reap(pid, deadline, true);
                throw;
            }
        }
        int left = LeftMs(deadline);
        if (left == 0)
        {
            timedOut = true;
            break;
        }
        pollfd p{fds[0], POLLIN, 0};
        int r = poll(&p, 1, idle ? std::min(left, 20) : left);
        if (r < 0 && errno != EINTR)
            break;
        if (r <= 0)
            continue;
        ssize_t n = read(fds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        size_t room = maxOutput > output->size() ? maxOutput - output->size() : 0;
        output->append(buf, std::min(room, static_cast<size_t>(n)));
    }
    close(fds[0]);
    return Reap(pid, deadline, timedOut);
}
