// A list page's rows: 65,536 rows of seven columns filtered by one rule (a wildcard
// mask on the source address, as a page asks every column) and sorted by a text column
// (host names) and by an address column (read from the text in the sort, or made once
// with the row), against a plain std::sort of the same keys (the passing rows' host
// names as strings, their addresses as numbers) in the same run. Each benchmark runs
// twelve times; the ratios are of the fastest runs (the machine may be shared).

#include "core/filtermatcher.h"
#include "core/listrows.h"
#include "core/textutils.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace
{
const int kRows = 65536;
const int kColumns = 7;
enum
{
    COL_PROTO,
    COL_STATE,
    COL_SOURCE,
    COL_SOURCE_PORT,
    COL_TARGET,
    COL_TARGET_PORT,
    COL_HOST
};

struct CBenchRow
{
    // the target address as a number, made with the row (first: fetched with the row)
    uint64_t targetKey = 0;
    std::array<wxString, kColumns> cells;
};

// Deterministic rows: a linear congruential generator drives addresses, ports and hosts;
// one row in eight comes from outside the filtered network.
std::vector<CBenchRow> MakeRows()
{
    static const char* const protos[] = {"tcp", "tcp", "tcp", "udp", "tcp", "icmp", "tcp", "udp"};
    static const char* const states[] = {"ESTABLISHED", "TIME_WAIT", "SYN_SENT", "UNREPLIED", "ASSURED"};
    uint32_t x = 12345;
    auto next = [&x] { return x = x * 1103515245u + 12345u, x >> 8; };
    std::vector<CBenchRow> rows(kRows);
    for (int i = 0; i < kRows; ++i)
    {
        CBenchRow& r = rows[static_cast<size_t>(i)];
        r.cells[COL_PROTO] = protos[i % 8];
        r.cells[COL_STATE] = states[next() % 5];
        r.cells[COL_SOURCE] = i % 8 == 7 ? wxString::Format("10.0.%u.%u", next() % 4, next() % 254 + 1)
                                         : wxString::Format("192.168.1.%u", next() % 200 + 2);
        r.cells[COL_SOURCE_PORT] = wxString::Format("%u", 1024 + next() % 60000);
        r.cells[COL_TARGET] =
            wxString::Format("%u.%u.%u.%u", next() % 223 + 1, next() % 256, next() % 256, next() % 254 + 1);
        r.cells[COL_TARGET_PORT] = wxString::Format("%u", next() % 2 ? 443u : 80u + next() % 8000);
        r.cells[COL_HOST] = wxString::Format("host-%05u.example.net", next() % 100000);
        r.targetKey = DottedAddressValue(r.cells[COL_TARGET]);
    }
    return rows;
}

const std::vector<CBenchRow>& Rows()
{
    static const std::vector<CBenchRow> rows = MakeRows();
    return rows;
}

// The filter a user would make: the source address in the home network.
const CFilter& TheFilter()
{
    static const CFilter filter = [] {
        CFilter f;
        f.m_name = "home";
        f.m_rules = {CFilterRule(COL_SOURCE, CFilterRule::RULE_EQUAL, "192.168.1.*")};
        return f;
    }();
    return filter;
}

// The page's filter: every column of a row asked.
void Filter(CListRows<CBenchRow>& model, const CFilterMatcher& matcher)
{
    static const std::vector<int> positions = {0, 1, 2, 3, 4, 5, 6};
    model.FilterCells(matcher, positions,
                      [](const CBenchRow& r, int c) -> const wxString& { return r.cells[static_cast<size_t>(c)]; });
}

// The rows the filter lets through, as the bare sorts get them.
std::vector<const CBenchRow*> PassingRows()
{
    const CFilterMatcher matcher(&TheFilter());
    std::vector<const CBenchRow*> out;
    for (const CBenchRow& r : Rows())
        if (matcher.Accepts(COL_SOURCE, r.cells[COL_SOURCE]))
            out.push_back(&r);
    return out;
}

CListRows<CBenchRow>& Model()
{
    static CListRows<CBenchRow> model = [] {
        CListRows<CBenchRow> m;
        m.Assign(Rows());
        return m;
    }();
    return model;
}

void BM_FilterSortText(benchmark::State& state)
{
    CListRows<CBenchRow>& model = Model();
    bool descending = false;
    for (auto _ : state)
    {
        const CFilterMatcher matcher(&TheFilter());
        Filter(model, matcher);
        model.SortByText([](const CBenchRow& r) -> const wxString& { return r.cells[COL_HOST]; }, descending);
        descending = !descending;
        benchmark::DoNotOptimize(model.GetVisible(0));
    }
    state.counters["visible"] = static_cast<double>(model.GetVisibleCount());
}

void BM_FilterSortAddress(benchmark::State& state)
{
    CListRows<CBenchRow>& model = Model();
    bool descending = false;
    for (auto _ : state)
    {
        const CFilterMatcher matcher(&TheFilter());
        Filter(model, matcher);
        model.SortByTextNumber([](const CBenchRow& r) -> const wxString& { return r.cells[COL_TARGET]; },
                               DottedAddressValue, descending);
        descending = !descending;
        benchmark::DoNotOptimize(model.GetVisible(0));
    }
    state.counters["visible"] = static_cast<double>(model.GetVisibleCount());
}

// The same with the address number made once with the row.
void BM_FilterSortAddressKeyed(benchmark::State& state)
{
    CListRows<CBenchRow>& model = Model();
    bool descending = false;
    for (auto _ : state)
    {
        const CFilterMatcher matcher(&TheFilter());
        Filter(model, matcher);
        model.SortByNumber([](const CBenchRow& r) { return r.targetKey; }, descending);
        descending = !descending;
        benchmark::DoNotOptimize(model.GetVisible(0));
    }
}

// The filter alone, for the share it has.
void BM_FilterOnly(benchmark::State& state)
{
    CListRows<CBenchRow>& model = Model();
    for (auto _ : state)
    {
        const CFilterMatcher matcher(&TheFilter());
        Filter(model, matcher);
        benchmark::DoNotOptimize(model.GetVisible(0));
    }
}

void BM_BareSortText(benchmark::State& state)
{
    std::vector<wxString> keys;
    for (const CBenchRow* r : PassingRows())
        keys.push_back(r->cells[COL_HOST]);
    std::vector<wxString> work;
    for (auto _ : state)
    {
        state.PauseTiming();
        work = keys;
        state.ResumeTiming();
        std::sort(work.begin(), work.end());
        benchmark::DoNotOptimize(work.data());
    }
    state.counters["keys"] = static_cast<double>(keys.size());
}

void BM_BareSortAddress(benchmark::State& state)
{
    std::vector<uint64_t> keys;
    for (const CBenchRow* r : PassingRows())
        keys.push_back(DottedAddressValue(r->cells[COL_TARGET]));
    std::vector<uint64_t> work;
    for (auto _ : state)
    {
        state.PauseTiming();
        work = keys;
        state.ResumeTiming();
        std::sort(work.begin(), work.end());
        benchmark::DoNotOptimize(work.data());
    }
    state.counters["keys"] = static_cast<double>(keys.size());
}

// Console output plus the fastest of each benchmark's repetitions (the machine is
// shared: the fastest run is the one least disturbed).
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

// The model's orders agree with the bare sorts.
bool SameOrders()
{
    CListRows<CBenchRow> model;
    model.Assign(Rows());
    const CFilterMatcher matcher(&TheFilter());
    Filter(model, matcher);
    std::vector<wxString> texts;
    std::vector<uint64_t> numbers;
    for (const CBenchRow* r : PassingRows())
    {
        texts.push_back(r->cells[COL_HOST]);
        numbers.push_back(r->targetKey);
    }
    if (model.GetVisibleCount() != texts.size())
        return false;
    std::sort(texts.begin(), texts.end());
    std::sort(numbers.begin(), numbers.end());
    model.SortByText([](const CBenchRow& r) -> const wxString& { return r.cells[COL_HOST]; }, false);
    for (size_t i = 0; i < texts.size(); ++i)
        if (model.GetVisible(static_cast<long>(i))->cells[COL_HOST] != texts[i])
            return false;
    model.SortByNumber([](const CBenchRow& r) { return r.targetKey; }, true);
    for (size_t i = 0; i < numbers.size(); ++i)
        if (model.GetVisible(static_cast<long>(i))->targetKey != numbers[numbers.size() - 1 - i])
            return false;
    return true;
}

void Register()
{
    for (auto* b : {benchmark::RegisterBenchmark("BM_FilterSortText", BM_FilterSortText),
                    benchmark::RegisterBenchmark("BM_BareSortText", BM_BareSortText),
                    benchmark::RegisterBenchmark("BM_FilterSortAddress", BM_FilterSortAddress),
                    benchmark::RegisterBenchmark("BM_FilterSortAddressKeyed", BM_FilterSortAddressKeyed),
                    benchmark::RegisterBenchmark("BM_BareSortAddress", BM_BareSortAddress),
                    benchmark::RegisterBenchmark("BM_FilterOnly", BM_FilterOnly)})
        b->Unit(benchmark::kMillisecond)
            ->MinTime(0.3)
            ->Repetitions(12)
            ->ComputeStatistics("min", Fastest)
            ->ReportAggregatesOnly(true);
}
} // namespace

int main(int argc, char** argv)
{
    Register();
    benchmark::Initialize(&argc, argv);
    std::printf("rows: %d of %d columns, %zu pass the filter; model and bare sorts agree: %s\n", kRows, kColumns,
                PassingRows().size(), SameOrders() ? "yes" : "NO");
    CMinReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const struct
    {
        const char* ours;
        const char* bare;
    } pairs[] = {{"BM_FilterSortText", "BM_BareSortText"},
                 {"BM_FilterSortAddress", "BM_BareSortAddress"},
                 {"BM_FilterSortAddressKeyed", "BM_BareSortAddress"}};
    for (const auto& p : pairs)
        if (reporter.Has(p.ours) && reporter.Has(p.bare))
            std::printf("%s / %s (fastest runs): %.2f (target at most 2)\n", p.ours, p.bare,
                        reporter.Time(p.ours) / reporter.Time(p.bare));
    benchmark::Shutdown();
    return 0;
}
