// A 65,536-line 2.4 /proc/net/ip_conntrack table (about 10 MB) made into the "conlist"
// document by the Linux processor, against a plain memchr line scan of the same buffer
// (the floor) and mawk extracting the same fields from the same file.

#include "core/xmldoc.h"
#include "peers/childprocess.h"
#include "peers/testutil.h"
#include "session/command.h"
#include "session/commandcode.h"
#include "session/commandresult.h"
#include "session/ilink.h"
#include "session/linuxshellcmdprocessor.h"

#include "ratioreporter.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace
{
const int kLines = 65536;
const char kMawk[] = "/usr/bin/mawk";
using Clock = std::chrono::steady_clock;

// The fields by the processor's rules, one line each, "|" between them.
const char kScript[] = R"AWK({
    proto = ""; dip = ""; dport = ""; sip = ""; sport = ""; ttl = ""; st = ""; k = 0
    for (i = 1; i <= NF && dport == ""; i++) {
        t = $i
        if (proto == "" && index(t, "0x") == 0) { proto = t; k = 0 }
        else if (st == "" && t ~ /^[A-Z]/) st = t
        else if (k == 2 && t ~ /^[0-9]/) ttl = t
        else if (substr(t, 1, 4) == "src=") { if (sip == "") sip = substr(t, 5) }
        else if (substr(t, 1, 4) == "dst=") { if (dip == "") dip = substr(t, 5) }
        else if (substr(t, 1, 6) == "sport=") { if (sport == "") sport = substr(t, 7) }
        else if (substr(t, 1, 6) == "dport=") { if (dport == "") dport = substr(t, 7) }
        k++
    }
    print proto "|" dip "|" dport "|" sip "|" sport "|" ttl "|" st
}
)AWK";

// Deterministic: a linear congruential generator drives the addresses, ports and
// time-outs; the mix of states is fixed by the line number.
std::string MakeTable()
{
    std::string t;
    t.reserve(static_cast<size_t>(kLines) * 170);
    uint32_t x = 12345;
    auto next = [&x] { return x = x * 1103515245u + 12345u, x >> 8; };
    char line[512];
    const char* wan = "198.51.100.23";
    for (int i = 0; i < kLines; ++i)
    {
        const unsigned lan = 2 + next() % 200, a = next() % 256, b = next() % 256, c = 1 + next() % 254;
        const unsigned sport = 1024 + next() % 60000, nat = 1024 + next() % 60000;
        char remote[32];
        std::snprintf(remote, sizeof remote, "203.%u.%u.%u", a, b, c);
        int n = 0;
        switch (i % 16)
        {
        case 0: case 1: case 2: case 3: case 4: case 5: case 6: case 7:
        {
            static const unsigned ports[] = {80, 443, 443, 22, 25, 993, 8080, 5222};
            const unsigned dport = ports[next() % 8];
            n = std::snprintf(line, sizeof line,
                              "tcp      6 %u ESTABLISHED src=192.168.1.%u dst=%s sport=%u dport=%u src=%s dst=%s "
                              "sport=%u dport=%u [ASSURED] use=1 \r\n",
                              next() % 432000, lan, remote, sport, dport, remote, wan, dport, nat);
            break;
        }
        case 8: case 9:
            n = std::snprintf(line, sizeof line,
                              "tcp      6 %u TIME_WAIT src=192.168.1.%u dst=%s sport=%u dport=80 src=%s dst=%s "
                              "sport=80 dport=%u [ASSURED] use=1 \r\n",
                              next() % 120, lan, remote, sport, remote, wan, nat);
            break;
        case 10:
            n = std::snprintf(line, sizeof line,
                              "tcp      6 %u SYN_SENT src=192.168.1.%u dst=%s sport=%u dport=443 [UNREPLIED] src=%s "
                              "dst=%s sport=443 dport=%u use=1 \r\n",
                              next() % 120, lan, remote, sport, remote, wan, nat);
            break;
        case 11: case 12:
            n = std::snprintf(line, sizeof line,
                              "udp      17 %u src=192.168.1.%u dst=%s sport=%u dport=53 [UNREPLIED] src=%s dst=%s "
                              "sport=53 dport=%u use=1 \r\n",
                              next() % 30, lan, remote, sport, remote, wan, nat);
            break;
        case 13:
            n = std::snprintf(line, sizeof line,
                              "udp      17 %u src=192.168.1.%u dst=%s sport=%u dport=%u src=%s dst=%s sport=%u "
                              "dport=%u [ASSURED] use=1 \r\n",
                              next() % 180, lan, remote, sport, sport, remote, wan, sport, nat);
            break;
        case 14:
            n = std::snprintf(line, sizeof line,
                              "icmp     1 %u src=192.168.1.%u dst=%s type=8 code=0 id=%u [UNREPLIED] src=%s dst=%s "
                              "type=0 code=0 id=%u use=1 \r\n",
                              next() % 30, lan, remote, sport, remote, wan, sport);
            break;
        default:
            n = std::snprintf(line, sizeof line,
                              "gre      47 %u timeout=600, stream_timeout=18000 src=192.168.1.%u dst=%s srckey=0x0 "
                              "dstkey=0x%x src=%s dst=%s srckey=0x%x dstkey=0x0 [ASSURED] use=1 \r\n",
                              next() % 18000, lan, remote, sport, remote, wan, sport);
            break;
        }
        t.append(line, static_cast<size_t>(n));
    }
    return t;
}

const std::string& Table()
{
    static const std::string table = MakeTable();
    return table;
}

// The table and the mawk script in a temp folder, removed at exit.
struct Files
{
    Files() : dir(testutil::MakeTempDir("conntrack-bench"))
    {
        testutil::WriteFile(TablePath(), Table());
        testutil::WriteFile(ScriptPath(), kScript);
    }
    ~Files() { testutil::RemoveTree(dir); }
    std::string TablePath() const { return dir + "/ip_conntrack"; }
    std::string ScriptPath() const { return dir + "/conntrack.awk"; }
    std::string dir;
};

const Files& TheFiles()
{
    static const Files files;
    return files;
}

// A link whose ReadFile hands over the table.
class CBufferLink : public ILink
{
public:
    void Init() override {}
    void Connect(const CConParams&) override {}
    std::string ReadFile(const wxString&) override { return Table(); }
    std::string Execute(const wxString& command, int) override
    {
        return command == wxS("grep") ? "\r\nUsage: grep [-ihHnqvs] PATTERN [FILEs...]" : "";
    }
    std::string ExecuteRaw(const wxString&, int) override { return std::string(); }
    void Disconnect() override {}
    std::string GetTranscript() const override { return std::string(); }
    bool IsConnected() const override { return false; }
};

double Seconds(Clock::time_point from)
{
    return std::chrono::duration<double>(Clock::now() - from).count();
}

void BM_ProcessorConlist(benchmark::State& state)
{
    CBufferLink link;
    CLinuxShellCmdProcessor processor(link);
    for (auto _ : state)
    {
        CCommandResult result;
        bool handled = false;
        processor.Process(CCommand(CMD_CONN_LIST, 0), result, handled);
        if (!handled || result.m_xml.size() < Table().size() / 2)
            state.SkipWithError("no document");
        benchmark::DoNotOptimize(result.m_xml.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(Table().size()));
}

void BM_MemchrFloor(benchmark::State& state)
{
    const std::string& t = Table();
    for (auto _ : state)
    {
        size_t lines = 0;
        const char* p = t.data();
        const char* end = p + t.size();
        while (const void* nl = std::memchr(p, '\n', static_cast<size_t>(end - p)))
        {
            ++lines;
            p = static_cast<const char*>(nl) + 1;
        }
        if (lines != kLines)
            state.SkipWithError("wrong line count");
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(t.size()));
}

void BM_Mawk(benchmark::State& state)
{
    if (access(kMawk, X_OK) != 0)
    {
        state.SkipWithError("mawk not installed");
        return;
    }
    const Files& f = TheFiles();
    const std::string command = std::string("exec ") + kMawk + " -f " + f.ScriptPath() + " " + f.TablePath() +
                                " >/dev/null";
    for (auto _ : state)
    {
        const auto start = Clock::now();
        const int rc = CChildProcess::Run({"/bin/sh", "-c", command}, nullptr, 60000);
        state.SetIterationTime(Seconds(start));
        if (rc != 0)
            state.SkipWithError("mawk failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(Table().size()));
}

// The processor's document and mawk's lines carry the same fields.
bool SameFields()
{
    if (access(kMawk, X_OK) != 0)
        return false;
    std::string awk;
    if (CChildProcess::Run({kMawk, "-f", TheFiles().ScriptPath(), TheFiles().TablePath()}, &awk, 60000) != 0)
        return false;
    CXMLDoc doc;
    if (!doc.Parse(CLinuxShellCmdProcessor::BuildConnectionList(Table())) || !doc.FindElement("conlist"))
        return false;
    std::string ours;
    static const char* const names[] = {"proto", "dst_ip", "dst_port", "src_ip", "src_port", "ttl", "status"};
    while (doc.FindChildElement("entry"))
    {
        for (const char* n : names)
            ours += doc.GetChildAttribute(n) + (n == names[6] ? "\n" : "|");
    }
    return ours == awk;
}

BENCHMARK(BM_ProcessorConlist)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_MemchrFloor)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Mawk)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    std::printf("table: %d lines, %zu bytes; processor and mawk fields agree: %s\n", kLines, Table().size(),
                SameFields() ? "yes" : "NO");
    CRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* name : {"BM_ProcessorConlist", "BM_MemchrFloor", "BM_Mawk"})
        if (reporter.Has(name))
            std::printf("%-20s %8.1f ns per line\n", name, reporter.Time(name) * 1e6 / kLines);
    if (reporter.Has("BM_ProcessorConlist") && reporter.Has("BM_MemchrFloor"))
        std::printf("processor / memchr floor: %.1f\n", reporter.Time("BM_ProcessorConlist") / reporter.Time("BM_MemchrFloor"));
    if (reporter.Has("BM_ProcessorConlist") && reporter.Has("BM_Mawk"))
        std::printf("mawk / processor: %.2f (target at least 3)\n", reporter.Time("BM_Mawk") / reporter.Time("BM_ProcessorConlist"));
    benchmark::Shutdown();
    return 0;
}
