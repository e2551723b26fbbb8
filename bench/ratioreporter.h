#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

// Console output plus the mean time of each run, keyed by "function" or
// "function/args", so a benchmark program can print ratios at the end.
class CRatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            if (!r.error_occurred && r.iterations > 0)
                m_times[r.run_name.function_name + (r.run_name.args.empty() ? "" : "/" + r.run_name.args)] =
                    r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }

    bool Has(const std::string& name) const { return m_times.count(name) != 0; }
    double Time(const std::string& name) const { return m_times.at(name); }

private:
    std::map<std::string, double> m_times;
};
