// Reading a 10 MB reply over loopback: plain socket vs the telnet socket, and the SSH
// socket vs OpenSSH's own client, against the scripted servers of the tests.

#include "core/conparams.h"
#include "peers/childprocess.h"
#include "peers/scriptedserver.h"
#include "peers/sshdpeer.h"
#include "peers/testutil.h"
#include "session/memhostkeystore.h"
#include "session/rsshsocket.h"
#include "session/rtelnetsocket.h"

#include "ratioreporter.h"

#include <benchmark/benchmark.h>

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>

namespace
{
const int kLines = 158900; // 66 bytes each: about 10 MB
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from)
{
    return std::chrono::duration<double>(Clock::now() - from).count();
}

CScriptedServer& BigServer()
{
    static std::unique_ptr<CScriptedServer> server = [] {
        auto s = std::make_unique<CScriptedServer>();
        s->Send(testutil::BigReplyText(kLines)).Close();
        if (!s->Start())
            std::abort();
        return s;
    }();
    return *server;
}

void BM_PlainSocket(benchmark::State& state)
{
    const size_t size = testutil::BigReplyText(kLines).size();
    std::vector<char> buf(4095);
    for (auto _ : state)
    {
        int fd = testutil::ConnectLoopback(BigServer().Port());
        const auto start = Clock::now();
        size_t got = 0;
        for (ssize_t n; got < size && (n = recv(fd, buf.data(), buf.size(), 0)) > 0;)
            got += static_cast<size_t>(n);
        state.SetIterationTime(Seconds(start));
        close(fd);
        if (got != size)
            state.SkipWithError("short read");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

void BM_TelnetSocket(benchmark::State& state)
{
    const size_t size = testutil::BigReplyText(kLines).size();
    std::vector<char> buf(4095);
    for (auto _ : state)
    {
        CRTelnetSocket s;
        s.Connect("127.0.0.1", static_cast<uint16_t>(BigServer().Port()));
        const auto start = Clock::now();
        size_t got = 0;
        for (int n; got < size && (n = s.Recv(buf.data(), static_cast<int>(buf.size()))) > 0;)
            got += static_cast<size_t>(n);
        state.SetIterationTime(Seconds(start));
        if (got != size)
            state.SkipWithError("short read");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

CSshdPeer* Sshd()
{
    static std::unique_ptr<CSshdPeer> peer = [] {
        auto p = std::make_unique<CSshdPeer>();
        p->AddFile("/big", testutil::BigReplyText(kLines));
        p->AddFile("/empty", "");
        if (!p->Start())
        {
            std::fprintf(stderr, "sshd: %s\n", p->Reason().c_str());
            p.reset();
        }
        return p;
    }();
    return peer.get();
}

std::string ReadUntilPrompt(CRTSocket& s, const std::string& prompt)
{
    std::string got;
    std::vector<char> buf(4095);
    while (s.WaitReadable(5000))
    {
        int n = s.Recv(buf.data(), static_cast<int>(buf.size()));
        if (n <= 0)
            continue;
        got.append(buf.data(), static_cast<size_t>(n));
        if (got.size() >= prompt.size() && got.compare(got.size() - prompt.size(), prompt.size(), prompt) == 0)
            break;
    }
    return got;
}

void BM_SshSocket(benchmark::State& state)
{
    CSshdPeer* peer = Sshd();
    if (!peer)
    {
        state.SkipWithError("no sshd");
        return;
    }
    static CMemHostKeyStore keys;
    CRSSHSocket::SetHostKeyStore(&keys);
    CConParams p;
    p.m_user = peer->User();
    p.m_password = peer->Password();
    CRSSHSocket s;
    s.Connect("127.0.0.1", static_cast<uint16_t>(peer->Port()));
    s.Login(p);
    const std::string prompt = "\r\nrouter# ";
    ReadUntilPrompt(s, "router# ");
    const std::string command = "cat /big\n";
    const size_t size = testutil::BigReplyText(kLines).size();
    for (auto _ : state)
    {
        const auto start = Clock::now();
        s.Send(command.data(), static_cast<int>(command.size()));
        std::string reply = ReadUntilPrompt(s, prompt);
        state.SetIterationTime(Seconds(start));
        if (reply.size() < size)
            state.SkipWithError("short read");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

// OpenSSH's client with a terminal, as our socket has one; Arg 1 reads the 10 MB file,
// Arg 0 an empty one, which gives the cost of the connection itself.
void BM_OpenSshClient(benchmark::State& state)
{
    CSshdPeer* peer = Sshd();
    if (!peer)
    {
        state.SkipWithError("no sshd");
        return;
    }
    const std::string script = "exec /usr/bin/ssh -tt -q -o BatchMode=yes -o StrictHostKeyChecking=no "
                               "-o UserKnownHostsFile=/dev/null -i " + peer->Ed25519Key() + " -p " +
                               std::to_string(peer->Port()) + " " + peer->User() + "@127.0.0.1 'cat " +
                               (state.range(0) ? "/big" : "/empty") + "' >/dev/null 2>&1";
    for (auto _ : state)
    {
        const auto start = Clock::now();
        int rc = CChildProcess::Run({"/bin/sh", "-c", script}, nullptr, 60000);
        state.SetIterationTime(Seconds(start));
        if (rc != 0)
            state.SkipWithError("ssh failed");
    }
}

BENCHMARK(BM_PlainSocket)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_TelnetSocket)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SshSocket)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_OpenSshClient)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    CRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const std::string big = "BM_OpenSshClient/1";
    if (reporter.Has("BM_PlainSocket") && reporter.Has("BM_TelnetSocket"))
        std::printf("telnet socket / plain socket: %.2f\n", reporter.Time("BM_TelnetSocket") / reporter.Time("BM_PlainSocket"));
    if (reporter.Has("BM_SshSocket") && reporter.Has(big) && reporter.Has("BM_OpenSshClient/0"))
    {
        const double openssh = reporter.Time(big) - reporter.Time("BM_OpenSshClient/0");
        std::printf("OpenSSH client, 10 MB less its connection: %.1f ms\n", openssh);
        std::printf("SSH socket / OpenSSH client: %.2f\n", reporter.Time("BM_SshSocket") / openssh);
    }
    benchmark::Shutdown();
    return 0;
}
