#include "platform/instancesocket.h"

#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace
{
bool IsDirectory(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A folder of our own: not a link, owned by this user, no access for group or others.
bool IsPrivateFolder(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
           (st.st_mode & 077) == 0;
}
} // namespace

std::string InstanceSocketFolder(const std::string& app, const InstanceEnvReader& getEnv)
{
    const char* runtime = getEnv ? getEnv("XDG_RUNTIME_DIR") : std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/' && IsDirectory(runtime))
        return runtime;

    const std::string folder = "/tmp/" + app + "-" + std::to_string(geteuid());
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return std::string();
    return IsPrivateFolder(folder) ? folder : std::string();
}

std::string InstanceSocketPath(const std::string& app, const std::string& name, const InstanceEnvReader& getEnv)
{
    const std::string folder = InstanceSocketFolder(app, getEnv);
    if (folder.empty())
        return std::string();
    std::string path = folder;
    if (path.back() != '/')
        path += '/';
    path += app + "-" + name + ".sock";
    if (path.size() >= sizeof(sockaddr_un().sun_path))
        return std::string();
    return path;
}

bool RestrictSocketFile(const std::string& path)
{
    return chmod(path.c_str(), 0600) == 0;
}
