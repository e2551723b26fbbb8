#include "peers/testutil.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace testutil
{
int FreePort()
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t len = sizeof a;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        throw std::runtime_error("no free port");
    close(fd);
    return ntohs(a.sin_port);
}

std::string MakeTempDir(const std::string& tag)
{
    const char* base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/velmora-" + tag + "-XXXXXX";
    if (!mkdtemp(tmpl.data()))
        throw std::runtime_error("mkdtemp failed");
    chmod(tmpl.c_str(), 0755);
    return tmpl;
}

void RemoveTree(const std::string& path)
{
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const std::string& path, const std::string& data, int mode)
{
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << data;
    }
    chmod(path.c_str(), static_cast<mode_t>(mode));
}

std::string TestsPath(const std::string& rel)
{
    return std::string(VELMORA_TESTS_DIR) + "/" + rel;
}

bool CopyTree(const std::string& from, const std::string& to)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_directories(to, ec);
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
    return !ec;
}

std::string ShellQuote(const std::string& text)
{
    std::string out = "'";
    for (char c : text)
    {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

long long NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void SleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

namespace
{
// Inodes of listening sockets on 127.0.0.1:port.
std::set<unsigned long> ListenInodes(int port)
{
    std::set<unsigned long> inodes;
    std::ifstream in("/proc/net/tcp");
    std::string line;
    char want[32];
    std::snprintf(want, sizeof want, "0100007F:%04X", port);
    std::getline(in, line);
    while (std::getline(in, line))
    {
        std::istringstream s(line);
        std::string slot, local, remote, state, queues, timer, retr, uid, timeout;
        unsigned long inode = 0;
        s >> slot >> local >> remote >> state >> queues >> timer >> retr >> uid >> timeout >> inode;
        if (local == want && state == "0A")
            inodes.insert(inode);
    }
    return inodes;
}
} // namespace

bool ProcessListensOn(pid_t pid, int port)
{
    std::set<unsigned long> inodes = ListenInodes(port);
    if (inodes.empty())
        return false;
    std::string fdDir = "/proc/" + std::to_string(pid) + "/fd";
    DIR* d = opendir(fdDir.c_str());
    if (!d)
        return false;
    bool found = false;
    while (dirent* e = readdir(d))
    {
        char target[128];
        std::string link = fdDir + "/" + e->d_name;
        ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
        if (n <= 0)
            continue;
        target[n] = 0;
        unsigned long inode = 0;
        if (std::sscanf(target, "socket:[%lu]", &inode) == 1 && inodes.count(inode))
        {
            found = true;
            break;
        }
    }
    closedir(d);
    return found;
}

std::string BigReplyText(int lines)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz";
    std::string out;
    out.reserve(static_cast<size_t>(lines > 0 ? lines : 0) * 66);
    char head[32];
    for (int i = 1; i <= lines; ++i)
    {
        std::snprintf(head, sizeof head, "line %08d ", i);
        out += head;
        out.append(letters + i % 26, 50);
        out += "\r\n";
    }
    return out;
}

std::string FindProgram(const std::vector<std::string>& paths)
{
    for (const std::string& p : paths)
        if (access(p.c_str(), X_OK) == 0)
            return p;
    return std::string();
}

bool IsThisHost(const std::string& name)
{
    char buf[256] = "";
    gethostname(buf, sizeof buf - 1);
    const std::string host = buf;
    return name == host || name == host.substr(0, host.find('.'));
}

int BindUdp(const char* address, int port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    if (inet_pton(AF_INET, address, &a.sin_addr) != 1)
        return -1;
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
    {
        if (fd >= 0)
            close(fd);
        return -1;
    }
    return fd;
}

int LocalPort(int fd)
{
    sockaddr_in a{};
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    return ntohs(a.sin_port);
}

bool SendUdp(const char* from, int port, const std::string& data)
{
    const int fd = BindUdp(from);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = fd >= 0 && sendto(fd, data.data(), data.size(), 0, reinterpret_cast<sockaddr*>(&a),
                                      sizeof a) == static_cast<ssize_t>(data.size());
    if (fd >= 0)
        close(fd);
    return ok;
}

int ConnectLoopback(int port, int timeoutMs)
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
    {
        pollfd p{fd, POLLOUT, 0};
        int err = 0;
        socklen_t len = sizeof err;
        if (errno != EINPROGRESS || poll(&p, 1, timeoutMs) != 1 ||
            getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0)
        {
            close(fd);
            return -1;
        }
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool SendAll(int fd, const std::string& data)
{
    size_t done = 0;
    while (done < data.size())
    {
        ssize_t n = send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

namespace
{
// One read of what is there within ms; false on time-out, close or error.
bool RecvSome(int fd, std::string& got, int ms, bool telnet)
{
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, ms < 0 ? 0 : ms) != 1)
        return false;
    char buf[65536];
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n <= 0)
        return false;
    std::string chunk(buf, static_cast<size_t>(n));
    got += telnet ? AnswerTelnet(fd, chunk) : chunk;
    return true;
}
} // namespace

bool RecvUntil(int fd, std::string& got, const std::string& needle, int timeoutMs, bool telnet)
{
    long long end = NowMs() + timeoutMs;
    while (got.find(needle) == std::string::npos)
    {
        long long left = end - NowMs();
        if (left <= 0 || !RecvSome(fd, got, static_cast<int>(left), telnet))
            return got.find(needle) != std::string::npos;
    }
    return true;
}

void RecvIdle(int fd, std::string& got, int idleMs, int timeoutMs, bool telnet)
{
    long long end = NowMs() + timeoutMs;
    while (NowMs() < end)
    {
        long long left = end - NowMs();
        if (!RecvSome(fd, got, static_cast<int>(left < idleMs ? left : idleMs), telnet))
            return;
    }
}

std::string AnswerTelnet(int fd, const std::string& data)
{
    const unsigned char IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, SE = 240;
    std::string out, answer;
    size_t i = 0;
    while (i < data.size())
    {
        unsigned char c = static_cast<unsigned char>(data[i]);
        if (c != IAC || i + 1 >= data.size())
        {
            out += data[i++];
            continue;
        }
        unsigned char cmd = static_cast<unsigned char>(data[i + 1]);
        if (cmd == IAC)
        {
            out += data[i];
            i += 2;
        }
        else if (cmd == SB)
        {
            size_t end = data.find(std::string{char(IAC), char(SE)}, i + 2);
            i = end == std::string::npos ? data.size() : end + 2;
        }
        else if (cmd >= WILL && cmd <= DONT && i + 2 < data.size())
        {
            unsigned char opt = static_cast<unsigned char>(data[i + 2]);
            if (cmd == DO)
                answer += {char(IAC), char(WONT), char(opt)};
            else if (cmd == WILL)
                answer += {char(IAC), char(opt == 1 || opt == 3 ? DO : DONT), char(opt)};
            i += 3;
        }
        else
        {
            i += 2;
        }
    }
    if (!answer.empty())
        SendAll(fd, answer);
    return out;
}
} // namespace testutil
