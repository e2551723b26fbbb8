// Cutting a 65,536-line routing-style table and reading one number per row.
#include "core/texttable.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace
{
const int kLines = 65536;

const std::string& TableText()
{
    static const std::string text = [] {
        std::string t = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
        char line[160];
        for (int i = 0; i < kLines; ++i)
        {
            std::snprintf(line, sizeof line, "eth%d\t%08X\t0100000A\t0003\t0\t%d\t0\t00FFFFFF\t1500\t0\t0\n", i % 8,
                          static_cast<unsigned>(i) * 2654435761u, i);
            t += line;
        }
        return t;
    }();
    return text;
}

void BM_SplitTable(benchmark::State& state)
{
    const std::string& text = TableText();
    CTextTable table;
    for (auto _ : state)
    {
        SplitTable(text, table, " :\n\r\t", 6);
        if (table.m_rows.size() != kLines)
            state.SkipWithError("wrong row count");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void BM_SplitTableAndRead(benchmark::State& state)
{
    const std::string& text = TableText();
    CTextTable table;
    for (auto _ : state)
    {
        SplitTable(text, table, " :\n\r\t", 6);
        uint64_t sum = 0;
        for (size_t r = 0; r < table.m_rows.size(); ++r)
            sum += GetCellULong(table, "Use", r);
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
} // namespace

BENCHMARK(BM_SplitTable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SplitTableAndRead)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
