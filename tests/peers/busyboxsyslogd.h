#pragma once

#include "peers/childprocess.h"

#include <string>
#include <vector>

// busybox syslogd forwarding to 127.0.0.1:port what busybox logger writes to /dev/log.
// It reads /dev/log only, so it runs in a private mount namespace with a tmpfs over
// /dev: this machine's own /dev/log is never touched.
class CBusyboxSyslogd
{
public:
    CBusyboxSyslogd() = default;
    ~CBusyboxSyslogd();
    CBusyboxSyslogd(const CBusyboxSyslogd&) = delete;
    CBusyboxSyslogd& operator=(const CBusyboxSyslogd&) = delete;

    // Why it cannot run here; empty when busybox, unshare and root are at hand.
    static std::string Missing();
    // Starts the daemon, then "busybox logger" once for each of loggerArgs (shell text,
    // quoted as needed), one after the other.
    bool Start(int port, const std::vector<std::string>& loggerArgs, std::string* error);
    // Stops the daemon and its loggers; returns what they wrote.
    std::string Stop();

private:
    CChildProcess m_daemon;
    std::string m_dir;
};
