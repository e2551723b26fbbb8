#include "peers/pingnamespace.h"

#include "peers/netnamespace.h"

#include <fcntl.h>
#include <grp.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace pingns
{
namespace
{
const uid_t kNobody = 65534;

void WriteSetting(const char* path, const std::string& value)
{
    const int fd = open(path, O_WRONLY | O_CLOEXEC);
    bool ok = fd >= 0 && write(fd, value.data(), value.size()) == static_cast<ssize_t>(value.size());
    const int err = errno;
    if (fd >= 0)
        close(fd);
    if (!ok)
        throw std::runtime_error(std::string(path) + ": " + std::strerror(err));
}
} // namespace

bool Run(const Setup& setup, const std::function<std::string()>& body, std::string* result,
         std::string* error, int timeoutMs)
{
    return netns::Run(
        [&setup, &body] {
            netns::Ip({"link", "set", "lo", "up"});
            WriteSetting("/proc/sys/net/ipv4/ping_group_range", setup.widenGroups ? "0 2147483647" : "1 0");
            WriteSetting("/proc/sys/net/ipv4/icmp_echo_ignore_all", setup.ignoreEchoes ? "1" : "0");
            if (setup.unprivileged &&
                (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0))
                throw std::runtime_error(std::string("dropping to nobody: ") + std::strerror(errno));
            return body();
        },
        result, error, timeoutMs);
}
} // namespace pingns
