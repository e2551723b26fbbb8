#include "platform/atomicfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace
{
bool WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0)
    {
        ssize_t n = write(fd, data, size);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

void SyncFolder(const std::string& folder)
{
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0)
    {
        fsync(fd);
        close(fd);
    }
}
} // namespace

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

bool MakeFolders(const std::string& path, unsigned mode)
{
    if (path.empty())
        return false;
    struct stat st;
    if (stat(path.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    const std::string parent = FolderOf(path);
    if (parent != path && parent != "." && parent != "/" && !MakeFolders(parent, mode))
        return false;
    if (mkdir(path.c_str(), static_cast<mode_t>(mode)) == 0 || errno == EEXIST)
        return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    return false;
}

CAtomicFile::CAtomicFile(const std::string& path) : m_path(path)
{
}

CAtomicFile::~CAtomicFile()
{
    if (!m_temp.empty())
        unlink(m_temp.c_str());
}

bool CAtomicFile::Fail(const std::string& what, int err)
{
    m_error = what + " " + (m_temp.empty() ? m_path : m_temp) + ": " + std::strerror(err);
    return false;
}

bool CAtomicFile::Write(const std::string& data, unsigned mode)
{
    if (!m_temp.empty())
    {
        unlink(m_temp.c_str());
        m_temp.clear();
    }
    std::string name = m_path + ".XXXXXX";
    std::vector<char> buf(name.begin(), name.end());
    buf.push_back('\0');
    // mkostemp creates the file with mode 0600.
    int fd = mkostemp(buf.data(), O_CLOEXEC);
    if (fd < 0)
        return Fail("cannot create a file beside", errno);
    m_temp = buf.data();
    if (mode != 0600 && fchmod(fd, static_cast<mode_t>(mode)) != 0)
    {
        const int err = errno;
        close(fd);
        return Fail("cannot set the mode of", err);
    }
    const bool written = WriteAll(fd, data.data(), data.size());
    int err = errno;
    if (written && fsync(fd) != 0)
    {
        err = errno;
        close(fd);
        return Fail("cannot flush", err);
    }
    if (close(fd) != 0 && written)
        return Fail("cannot write", errno);
    if (!written)
        return Fail("cannot write", err);
    return true;
}

bool CAtomicFile::Commit()
{
    if (m_temp.empty())
    {
        m_error = "nothing written for " + m_path;
        return false;
    }
    if (rename(m_temp.c_str(), m_path.c_str()) != 0)
        return Fail("cannot rename", errno);
    m_temp.clear();
    SyncFolder(FolderOf(m_path));
    return true;
}

bool CAtomicFile::Replace(const std::string& path, const std::string& data, std::string* error, unsigned mode)
{
    CAtomicFile file(path);
    const bool ok = file.Write(data, mode) && file.Commit();
    if (!ok && error)
        *error = file.GetError();
    return ok;
}
