#include "platform/readfile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

bool ReadWholeFile(const std::string& path, std::string* out, size_t limit)
{
    out->clear();
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    char buf[8192];
    bool ok = true;
    for (;;)
    {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 || out->size() + static_cast<size_t>(n) > limit)
        {
            ok = false;
            break;
        }
        if (n == 0)
            break;
        out->append(buf, static_cast<size_t>(n));
    }
    close(fd);
    if (!ok)
        out->clear();
    return ok;
}

bool ReadLinkTarget(const std::string& path, std::string* target)
{
    std::vector<char> buf(256);
    for (;;)
    {
        ssize_t n = readlink(path.c_str(), buf.data(), buf.size());
        if (n < 0)
            return false;
        if (static_cast<size_t>(n) < buf.size())
        {
            target->assign(buf.data(), static_cast<size_t>(n));
            return true;
        }
        if (buf.size() >= 65536)
            return false;
        buf.resize(buf.size() * 2);
    }
}
