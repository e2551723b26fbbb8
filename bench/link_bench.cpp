// Execute of a command with a 10 MB reply through the router link, against reading the
// same bytes from the same server with the bare telnet socket: the same drain and send,
// then reads of a known length into a text, with no prompt detection, echo cut or
// transcript.

#include "core/conparams.h"
#include "peers/scriptedserver.h"
#include "peers/testutil.h"
#include "session/rtelnetsocket.h"
#include "session/telnetlink.h"

#include "ratioreporter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>

namespace
{
const int kLines = 158900;
const std::string kPrompt = "router# ";
const std::string kCommand = "cat /big\r\n";
using Clock = std::chrono::steady_clock;

const std::string& Reply()
{
    static const std::string reply = kCommand + testutil::BigReplyText(kLines) + kPrompt;
    return reply;
}

// A router that greets with its prompt, answers the two line ends of a login without
// credentials, then sends the 10 MB reply to the command.
CScriptedServer& Router()
{
    static std::unique_ptr<CScriptedServer> server = [] {
        auto s = std::make_unique<CScriptedServer>();
        s->Send(kPrompt).ExpectText("\r\n\r\n").Send("\r\n" + kPrompt)
            .ExpectText(kCommand).Send(Reply()).ReadIdle(200);
        if (!s->Start())
            std::abort();
        return s;
    }();
    return *server;
}

CConParams Params()
{
    CConParams p;
    p.m_host = wxS("127.0.0.1");
    p.m_port = static_cast<uint16_t>(Router().Port());
    p.m_loginPrompt.clear();
    p.m_user.clear();
    p.m_shell.clear();
    return p;
}

void BM_LinkExecute(benchmark::State& state)
{
    size_t got = 0;
    for (auto _ : state)
    {
        CTelnetLink link;
        link.Connect(Params());
        const auto start = Clock::now();
        std::string out = link.Execute(wxS("cat /big"), 1500);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        got = out.size();
    }
    if (got + kCommand.size() + kPrompt.size() + 2 != Reply().size())
        state.SkipWithError("reply not whole");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Reply().size()));
}

void BM_BareSocketRead(benchmark::State& state)
{
    std::vector<char> buf(4095);
    for (auto _ : state)
    {
        CRTelnetSocket s;
        s.Connect("127.0.0.1", static_cast<uint16_t>(Router().Port()));
        s.Send("\r\n\r\n", 4);
        // the greeting prompt, then the prompt after the login
        size_t skip = kPrompt.size() + 2 + kPrompt.size();
        for (size_t had = 0; had < skip;)
            had += static_cast<size_t>(std::max(0, s.Recv(buf.data(), static_cast<int>(skip - had))));
        const auto start = Clock::now();
        // the link drains before each command too (a 25 ms wait when nothing is pending)
        s.Drain();
        s.Send(kCommand.data(), static_cast<int>(kCommand.size()));
        std::string got;
        for (int n; got.size() < Reply().size() && (n = s.Recv(buf.data(), static_cast<int>(buf.size()))) > 0;)
            got.append(buf.data(), static_cast<size_t>(n));
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        if (got.size() != Reply().size())
            state.SkipWithError("short read");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Reply().size()));
}

// Each connection costs a login of about half a second: a fixed number of rounds.
BENCHMARK(BM_BareSocketRead)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(BM_LinkExecute)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    CRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (reporter.Has("BM_LinkExecute") && reporter.Has("BM_BareSocketRead"))
        std::printf("link Execute / bare socket read: %.2f\n", reporter.Time("BM_LinkExecute") / reporter.Time("BM_BareSocketRead"));
    benchmark::Shutdown();
    return 0;
}
