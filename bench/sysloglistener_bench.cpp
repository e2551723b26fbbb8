// UDP syslog messages per second through the listener into its call-back on loopback,
// against a plain recvfrom loop on the same datagrams (the floor), and the loss at a
// paced 20,000 messages per second. Header parsing alone is measured too.

#include "sysloglistener/syslogparser.h"
#include "sysloglistener/sysloglistener.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

const std::string kLine =
    "<30>Dec 21 08:32:13 router dnsmasq-dhcp[1234]: DHCPACK(br0) 192.168.1.23 00:11:22:33:44:55 laptop";
const std::string k5424Line = "<155>1 2026-12-21T08:32:04.700532+00:00 vm mytag - - "
                              "[timeQuality tzKnown=\"1\" isSynced=\"0\"] hello 5424";

void BM_ParseRfc3164(benchmark::State& state)
{
    CSysLogMessage m;
    for (auto _ : state)
    {
        CSysLogParser::Parse(kLine, m);
        benchmark::DoNotOptimize(m.m_message.data());
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_ParseRfc5424(benchmark::State& state)
{
    CSysLogMessage m;
    for (auto _ : state)
    {
        CSysLogParser::Parse(k5424Line, m);
        benchmark::DoNotOptimize(m.m_message.data());
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_ParseRfc3164);
BENCHMARK(BM_ParseRfc5424);

int UdpSender(int port)
{
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
    connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    return fd;
}

// Sends count datagrams keeping at most window of them unread, so nothing is lost
// and the receiver's pace is what is measured. Returns messages per second.
double ClosedLoop(int port, const std::atomic<uint64_t>& received, uint64_t count, uint64_t window)
{
    const int fd = UdpSender(port);
    const uint64_t base = received.load();
    const auto t0 = Clock::now();
    for (uint64_t sent = 0; sent < count;)
    {
        if (sent - (received.load(std::memory_order_relaxed) - base) < window)
        {
            if (send(fd, kLine.data(), kLine.size(), 0) == static_cast<ssize_t>(kLine.size()))
                ++sent;
        }
        else
            std::this_thread::yield();
    }
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (received.load() - base < count && Clock::now() < deadline)
        std::this_thread::yield();
    const double secs = std::chrono::duration<double>(Clock::now() - t0).count();
    close(fd);
    return static_cast<double>(received.load() - base) / secs;
}

// Sends at a fixed rate for secs seconds (in 1-ms batches); returns the number sent.
uint64_t Paced(int port, int rate, int secs)
{
    const int fd = UdpSender(port);
    const int perMs = rate / 1000;
    uint64_t sent = 0;
    const auto t0 = Clock::now();
    for (int ms = 0; ms < secs * 1000; ++ms)
    {
        std::this_thread::sleep_until(t0 + std::chrono::milliseconds(ms));
        for (int i = 0; i < perMs; ++i)
            sent += send(fd, kLine.data(), kLine.size(), 0) == static_cast<ssize_t>(kLine.size());
    }
    close(fd);
    return sent;
}

struct CListenerRun
{
    CSysLogListener listener;
    std::atomic<uint64_t> received{0};
    std::thread thread;

    bool Start()
    {
        listener.SetBindAddress("127.0.0.1");
        listener.SetOption(SLOPT_UDP_PORT, 0);
        if (listener.SetupListeners(
                [](void* u, const CSysLogMessage& m) {
                    benchmark::DoNotOptimize(m.m_message.data());
                    static_cast<std::atomic<uint64_t>*>(u)->fetch_add(1, std::memory_order_relaxed);
                },
                &received) != SLR_OK)
            return false;
        thread = std::thread([this] { listener.Run(); });
        return true;
    }
    ~CListenerRun()
    {
        listener.RequestStop();
        if (thread.joinable())
            thread.join();
    }
};

// The floor: blocking recvfrom on a socket with the listener's receive buffer.
struct CPlainRun
{
    int fd = -1;
    int port = 0;
    std::atomic<uint64_t> received{0};
    std::atomic<bool> stop{false};
    std::thread thread;

    bool Start()
    {
        fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        const int size = 4 * 1024 * 1024;
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
        timeval tv{0, 100000};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
        socklen_t len = sizeof a;
        if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            return false;
        port = ntohs(a.sin_port);
        thread = std::thread([this] {
            std::vector<char> buf(65536);
            while (!stop)
            {
                sockaddr_in from{};
                socklen_t fromLen = sizeof from;
                const ssize_t n = recvfrom(fd, buf.data(), buf.size(), 0, reinterpret_cast<sockaddr*>(&from), &fromLen);
                if (n > 0)
                    received.fetch_add(1, std::memory_order_relaxed);
            }
        });
        return true;
    }
    ~CPlainRun()
    {
        stop = true;
        if (thread.joinable())
            thread.join();
        if (fd >= 0)
            close(fd);
    }
};

int UdpFigures()
{
    const uint64_t count = 300000;
    const uint64_t window = 128;
    const int rounds = 3;
    CListenerRun l;
    CPlainRun p;
    if (!l.Start() || !p.Start())
    {
        std::fprintf(stderr, "cannot bind: %s\n", l.listener.LastError().c_str());
        return 1;
    }
    const int port = l.listener.UdpPort();
    ClosedLoop(port, l.received, 20000, window); // warm-up
    ClosedLoop(p.port, p.received, 20000, window);
    double best = 0, floor = 0;
    for (int r = 0; r < rounds; ++r)
    {
        const double a = ClosedLoop(port, l.received, count, window);
        const double b = ClosedLoop(p.port, p.received, count, window);
        std::printf("round %d: listener %.0f msg/s, plain recvfrom %.0f msg/s\n", r + 1, a, b);
        best = std::max(best, a);
        floor = std::max(floor, b);
    }

    const int rate = 20000;
    const int secs = 3;
    const uint64_t before = l.received.load();
    const uint64_t sent = Paced(port, rate, secs);
    const auto deadline = Clock::now() + std::chrono::seconds(2);
    while (l.received.load() - before < sent && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const uint64_t got = l.received.load() - before;

    std::printf("\n%zu-byte datagrams on loopback, %llu per round, at most %llu unread:\n", kLine.size(),
                static_cast<unsigned long long>(count), static_cast<unsigned long long>(window));
    std::printf("listener into call-back: %.0f msg/s (target >= 50000: %s)\n", best, best >= 50000 ? "met" : "MISSED");
    std::printf("plain recvfrom loop:     %.0f msg/s\n", floor);
    std::printf("plain / listener:        %.2f (target <= 3: %s)\n", floor / best, floor / best <= 3 ? "met" : "MISSED");
    std::printf("paced %d msg/s for %d s: sent %llu, received %llu, lost %llu (target 0: %s)\n", rate, secs,
                static_cast<unsigned long long>(sent), static_cast<unsigned long long>(got),
                static_cast<unsigned long long>(sent - std::min(sent, got)), got >= sent ? "met" : "MISSED");
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return UdpFigures();
}
