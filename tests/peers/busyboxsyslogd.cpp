#include "peers/busyboxsyslogd.h"

#include "peers/testutil.h"

#include <unistd.h>

namespace
{
std::string Busybox()
{
    return testutil::FindProgram({"/bin/busybox", "/usr/bin/busybox"});
}

std::string Unshare()
{
    return testutil::FindProgram({"/usr/bin/unshare", "/bin/unshare"});
}
} // namespace

CBusyboxSyslogd::~CBusyboxSyslogd()
{
    Stop();
}

std::string CBusyboxSyslogd::Missing()
{
    if (Busybox().empty() || Unshare().empty() || geteuid() != 0)
        return "needs busybox, unshare and root for a mount namespace";
    return std::string();
}

bool CBusyboxSyslogd::Start(int port, const std::vector<std::string>& loggerArgs, std::string* error)
{
    const std::string bb = testutil::ShellQuote(Busybox());
    std::string script = "mount -t tmpfs -o mode=755 tmpfs /dev || exit 3\n"
                         ": > /dev/null\n" // a plain file for -O
                         + bb + " syslogd -n -R 127.0.0.1:" + std::to_string(port) + " -O /dev/null &\n" +
                         "i=0; while [ ! -S /dev/log ] && [ $i -lt 250 ]; do sleep 0.02; i=$((i+1)); done\n";
    for (const std::string& args : loggerArgs)
        script += bb + " logger " + args + "\n";
    script += "wait\n";
    Stop();
    m_dir = testutil::MakeTempDir("bbsyslogd");
    return m_daemon.Start({Unshare(), "-m", "--propagation", "private", "/bin/sh", "-c", script}, m_dir + "/log",
                          error);
}

std::string CBusyboxSyslogd::Stop()
{
    m_daemon.Stop();
    if (m_dir.empty())
        return std::string();
    const std::string log = testutil::ReadFile(m_dir + "/log");
    testutil::RemoveTree(m_dir);
    m_dir.clear();
    return log;
}
