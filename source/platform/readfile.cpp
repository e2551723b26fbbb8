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

bool ParseHexDigits(const std::string& text, size_t digits, uint32_t* value)
{
    if (digits > 8 || text.size() != digits)
        return false;
    uint32_t v = 0;
    for (char c : text)
    {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else
            return false;
        v = (v << 4) | static_cast<uint32_t>(d);
    }
    *value = v;
    return true;
}
