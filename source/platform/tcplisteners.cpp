#include "platform/tcplisteners.h"

#include "platform/readfile.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>

namespace
{
const char LISTEN_STATE[] = "0A";

bool ParseDecimal64(const std::string& text, uint64_t* value)
{
    if (text.empty() || text.size() > 19)
        return false;
    uint64_t v = 0;
    for (char c : text)
    {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + static_cast<uint64_t>(c - '0');
    }
    *value = v;
    return true;
}

// "ADDR:PORT" of the tables: the address is the kernel's in-memory bytes written as
// 32-bit words in native order, the port a host-order number.
bool ParseEndpoint(const std::string& text, bool v6, std::string* address, uint16_t* port)
{
    const size_t addrDigits = v6 ? 32 : 8;
    if (text.size() != addrDigits + 5 || text[addrDigits] != ':')
        return false;
    uint32_t p;
    if (!ParseHexDigits(text.substr(addrDigits + 1), 4, &p))
        return false;
    unsigned char bytes[16];
    for (size_t i = 0; i < addrDigits / 8; ++i)
    {
        uint32_t word;
        if (!ParseHexDigits(text.substr(i * 8, 8), 8, &word))
            return false;
        std::memcpy(bytes + i * 4, &word, 4);
    }
    char buf[INET6_ADDRSTRLEN];
    if (!inet_ntop(v6 ? AF_INET6 : AF_INET, bytes, buf, sizeof buf))
        return false;
    *address = buf;
    *port = static_cast<uint16_t>(p);
    return true;
}

bool IsPidName(const char* name)
{
    if (!*name)
        return false;
    for (const char* p = name; *p; ++p)
        if (*p < '0' || *p > '9')
            return false;
    return std::strlen(name) < 10;
}

struct DirCloser
{
    void operator()(DIR* d) const
    {
        if (d)
            closedir(d);
    }
};
using DirPtr = std::unique_ptr<DIR, DirCloser>;

std::vector<pid_t> ListPids(const std::string& procRoot)
{
    std::vector<pid_t> pids;
    DirPtr d(opendir(procRoot.c_str()));
    if (!d)
        return pids;
    while (dirent* e = readdir(d.get()))
        if (IsPidName(e->d_name))
            pids.push_back(static_cast<pid_t>(std::stol(e->d_name)));
    std::sort(pids.begin(), pids.end());
    return pids;
}

// The socket inodes that process pid holds; false when its descriptors cannot be read.
bool SocketInodes(const std::string& procRoot, pid_t pid, std::vector<uint64_t>* inodes)
{
    const std::string fdDir = procRoot + "/" + std::to_string(pid) + "/fd";
    DirPtr d(opendir(fdDir.c_str()));
    if (!d)
        return false;
    static const char prefix[] = "socket:[";
    const size_t prefixLen = sizeof prefix - 1;
    while (dirent* e = readdir(d.get()))
    {
        if (e->d_name[0] == '.')
            continue;
        std::string target;
        if (!ReadLinkTarget(fdDir + "/" + e->d_name, &target))
            continue;
        if (target.size() <= prefixLen + 1 || target.compare(0, prefixLen, prefix) != 0 || target.back() != ']')
            continue;
        uint64_t inode;
        if (ParseDecimal64(target.substr(prefixLen, target.size() - prefixLen - 1), &inode))
            inodes->push_back(inode);
    }
    return true;
}
} // namespace

std::vector<CTcpListener> ParseTcpListeners(const std::string& text, bool v6)
{
    std::vector<CTcpListener> out;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line))
    {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
        if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode))
            continue;
        if (slot.empty() || slot.back() != ':' || state != LISTEN_STATE)
            continue;
        CTcpListener l;
        l.m_v6 = v6;
        if (!ParseEndpoint(local, v6, &l.m_address, &l.m_port) || !ParseDecimal64(inode, &l.m_inode) || l.m_inode == 0)
            continue;
        out.push_back(l);
    }
    return out;
}

std::vector<CTcpListener> ListTcpListeners(const std::string& procRoot)
{
    std::vector<CTcpListener> all;
    for (bool v6 : {false, true})
    {
        std::string text;
        if (ReadWholeFile(procRoot + (v6 ? "/net/tcp6" : "/net/tcp"), &text, 64u << 20))
        {
            std::vector<CTcpListener> part = ParseTcpListeners(text, v6);
            all.insert(all.end(), part.begin(), part.end());
        }
    }
    if (all.empty())
        return all;

    std::map<uint64_t, std::vector<size_t>> waiting;
    for (size_t i = 0; i < all.size(); ++i)
        waiting[all[i].m_inode].push_back(i);

    for (pid_t pid : ListPids(procRoot))
    {
        if (waiting.empty())
            break;
        std::vector<uint64_t> inodes;
        if (!SocketInodes(procRoot, pid, &inodes))
            continue;
        std::string exe;
        bool exeRead = false;
        for (uint64_t inode : inodes)
        {
            auto it = waiting.find(inode);
            if (it == waiting.end())
                continue;
            if (!exeRead)
            {
                exeRead = true;
                if (!ReadLinkTarget(procRoot + "/" + std::to_string(pid) + "/exe", &exe) || exe.empty())
                    break;
            }
            for (size_t i : it->second)
            {
                all[i].m_pid = pid;
                all[i].m_exePath = exe;
            }
            waiting.erase(it);
        }
    }
    return all;
}
