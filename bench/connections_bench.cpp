// The Connections page's update: a "conlist" document of 65,536 connections to public
// peers read into rows (parse, attributes, country lookups in the generated table of the
// build), one filter rule (destination country) and the sort by destination address,
// against CXMLDoc's bare parse and walk of the same document (seven attributes of every
// entry read into strings) in the same run. Each benchmark runs eight times; the ratio is
// of the fastest runs (the machine may be shared).

#include "core/connectiontable.h"
#include "core/filter.h"
#include "core/filtermatcher.h"
#include "core/iflagimagelist.h"
#include "core/ip2countrydb.h"
#include "core/xmldoc.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
const int kEntries = 65536;
const char* const kAttrs[] = {"proto", "dst_ip", "dst_port", "src_ip", "src_port", "ttl", "status"};

class CCountingFlags : public IFlagImageList
{
public:
    int AddFlag(const wxString&) override { return m_next++; }

private:
    int m_next = 0;
};

CIP2CountryDB& Countries()
{
    static CCountingFlags flags;
    static CIP2CountryDB db(wxS(VELMORA_BUILD_DIR "/ip2country/"), flags);
    return db;
}

std::string Dotted(uint32_t a)
{
    return std::to_string(a >> 24) + "." + std::to_string(a >> 16 & 0xFF) + "." + std::to_string(a >> 8 & 0xFF) +
           "." + std::to_string(a & 0xFF);
}

// LAN hosts to peers on the Internet (a generator's addresses, the public ones kept), as
// the Linux processor writes the entries.
const std::string& ConlistText()
{
    static const std::string text = [] {
        static const char* const protos[] = {"tcp", "tcp", "tcp", "udp", "tcp", "icmp", "tcp", "udp"};
        static const char* const states[] = {"ESTABLISHED", "TIME_WAIT", "SYN_SENT", "", "ESTABLISHED"};
        std::string t = "<conlist>\r\n";
        uint32_t x = 12345;
        for (int i = 0; i < kEntries; ++i)
        {
            uint32_t peer = 0;
            do
            {
                x = x * 1664525u + 1013904223u;
                peer = x;
            } while (!CIP2CountryDB::IsPublicAddress(peer));
            t += "<entry proto=\"";
            t += protos[i % 8];
            t += "\" dst_ip=\"" + Dotted(peer) + "\" dst_port=\"" + std::to_string(x % 65535) + "\" src_ip=\"192.168." +
                 std::to_string(i % 4) + "." + std::to_string(2 + i % 250) + "\" src_port=\"" +
                 std::to_string(1024 + i % 60000) + "\" ttl=\"" + std::to_string(i * 7 % 432000) + "\" status=\"" +
                 states[i % 5] + "\"/>\r\n";
        }
        t += "</conlist>\r\n";
        return t;
    }();
    return text;
}

const CFilter& OneRule()
{
    static const CFilter filter = [] {
        CFilter f;
        f.m_rules.emplace_back(7, CFilterRule::RULE_NOT_EQUAL, wxS("China"));
        return f;
    }();
    return filter;
}

void BM_ParseWalk(benchmark::State& state)
{
    const std::string& text = ConlistText();
    for (auto _ : state)
    {
        CXMLDoc doc;
        if (!doc.Parse(text) || !doc.FindElement("conlist"))
            state.SkipWithError("parse failed");
        size_t entries = 0, bytes = 0;
        while (doc.FindChildElement("entry"))
        {
            ++entries;
            for (const char* a : kAttrs)
                bytes += doc.GetChildAttribute(a).size();
        }
        if (entries != kEntries)
            state.SkipWithError("wrong count");
        benchmark::DoNotOptimize(bytes);
    }
}

void BM_PageUpdate(benchmark::State& state)
{
    const std::string& text = ConlistText();
    CIP2CountryDB& db = Countries();
    const CFilterMatcher matcher(&OneRule());
    CConnectionTable table;
    size_t shown = 0;
    for (auto _ : state)
    {
        if (!table.Load(text, &db))
            state.SkipWithError("load failed");
        table.Filter(matcher, false);
        table.Sort(6, true);
        shown = table.Rows().GetVisibleCount();
        benchmark::DoNotOptimize(table.Rows().GetVisible(0));
    }
    state.counters["shown"] = static_cast<double>(shown);
}

// The same with the text sort of the first view (protocol, descending).
void BM_PageUpdateByProtocol(benchmark::State& state)
{
    const std::string& text = ConlistText();
    CIP2CountryDB& db = Countries();
    const CFilterMatcher matcher(&OneRule());
    CConnectionTable table;
    for (auto _ : state)
    {
        if (!table.Load(text, &db))
            state.SkipWithError("load failed");
        table.Filter(matcher, false);
        table.Sort(0, true);
        benchmark::DoNotOptimize(table.Rows().GetVisible(0));
    }
}

class CMinReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            if (!r.error_occurred && r.run_type == Run::RT_Aggregate && r.aggregate_name == "min")
                m_times[r.run_name.function_name] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    bool Has(const std::string& name) const { return m_times.count(name) != 0; }
    double Time(const std::string& name) const { return m_times.at(name); }

private:
    std::map<std::string, double> m_times;
};

double Fastest(const std::vector<double>& v)
{
    return *std::min_element(v.begin(), v.end());
}
} // namespace

int main(int argc, char** argv)
{
    for (auto* b : {benchmark::RegisterBenchmark("BM_ParseWalk", BM_ParseWalk),
                    benchmark::RegisterBenchmark("BM_PageUpdate", BM_PageUpdate),
                    benchmark::RegisterBenchmark("BM_PageUpdateByProtocol", BM_PageUpdateByProtocol)})
        b->Unit(benchmark::kMillisecond)
            ->MinTime(0.5)
            ->Repetitions(8)
            ->ComputeStatistics("min", Fastest)
            ->ReportAggregatesOnly(true);
    benchmark::Initialize(&argc, argv);
    CConnectionTable check;
    check.Load(ConlistText(), &Countries());
    size_t withCountry = 0;
    for (const CConnectionEntry& e : check.Rows().GetAll())
        withCountry += e.m_dstCountry->empty() ? 0 : 1;
    std::printf("entries: %d, %zu bytes; peers with a country: %zu; table ranges: %zu\n", kEntries,
                ConlistText().size(), withCountry, Countries().GetRangeCount());
    CMinReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* ours : {"BM_PageUpdate", "BM_PageUpdateByProtocol"})
        if (reporter.Has(ours) && reporter.Has("BM_ParseWalk"))
            std::printf("%s / BM_ParseWalk (fastest runs): %.2f (target at most 3)\n", ours,
                        reporter.Time(ours) / reporter.Time("BM_ParseWalk"));
    benchmark::Shutdown();
    return 0;
}
