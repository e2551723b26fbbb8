#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// A daemon started by a test: its own process group, killed with its whole process
// tree by Stop or the destructor, and by the kernel when the starting thread dies.
class CChildProcess
{
public:
    CChildProcess() = default;
    ~CChildProcess();
    CChildProcess(const CChildProcess&) = delete;
    CChildProcess& operator=(const CChildProcess&) = delete;

    // argv[0] is an absolute path. stdin is /dev/null; stdout and stderr are appended
    // to logPath (or go to /dev/null when it is empty).
    bool Start(const std::vector<std::string>& argv, const std::string& logPath, std::string* error);
    // Accepts connections on listenFd (which this process keeps) and runs argv for each
    // one with the connection as stdin and stdout, as inetd does.
    bool StartAcceptLoop(int listenFd, const std::vector<std::string>& argv,
                         const std::string& logPath, std::string* error);
    bool Running();
    // SIGTERM, then SIGKILL after graceMs, to the process, its group and all descendants.
    void Stop(int graceMs = 1000);
    pid_t Pid() const { return m_pid; }

    // Runs argv to the end (killed after timeoutMs) and returns its exit status, or -1.
    // stdout and stderr go to *output when given; input is written to stdin after
    // inputDelayMs, then stdin is closed.
    static int Run(const std::vector<std::string>& argv, std::string* output = nullptr,
                   int timeoutMs = 10000, const std::string& input = std::string(), int inputDelayMs = 0);

private:
    bool Launch(const std::vector<std::string>& argv, const std::string& logPath, int listenFd,
                std::string* error);

    pid_t m_pid = -1;
};
