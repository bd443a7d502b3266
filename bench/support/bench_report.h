// The one reporter of every benchmark program: prints the usual table and
// keeps each benchmark's values over the repetitions of the run, so that a
// program prints its ratios from the means of this same run, with their
// spread, whatever the flags (--benchmark_repetitions,
// --benchmark_report_aggregates_only, --benchmark_display_aggregates_only).
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace benchreport {

// One value of a benchmark over the repetitions of the run.
struct Value {
    double mean = 0;
    double stddev = 0;    // between repetitions; 0 when measured once
    int repetitions = 0;  // 0: not measured (skipped, failed or filtered out)
    bool Measured() const { return repetitions > 0; }
};

// a / b, its spread from the relative spreads of both.
Value Ratio(const Value& a, const Value& b);

class Reporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override;

    // Looked up by the benchmark's function name, with its arguments if it
    // has any ("BM_Frame", "BM_Glyph/16"); never with the aggregate suffix.
    Value CpuMs(const std::string& benchmark) const;   // CPU time per iteration
    Value RealMs(const std::string& benchmark) const;  // wall time per iteration
    Value Counter(const std::string& benchmark, const std::string& counter) const;

private:
    struct Series {
        std::map<std::string, std::vector<double>> samples;  // one per repetition
        std::map<std::string, double> mean, stddev;          // the run's aggregates
        int aggregatedRepetitions = 0;
    };
    Value Get(const std::string& benchmark, const std::string& value) const;
    std::map<std::string, Series> series_;
};

// "label     12.345 ± 0.120 unit (3 repetitions)"; value / scale.
void PrintValue(const char* label, const Value& v, const char* unit, double scale = 1.0);

enum class Goal { AtMost, AtLeast };

// "ratio label: 1.23 ± 0.04 from the means of 3 repetitions (goal <= 1.5: met)"
void PrintRatio(const char* label, const Value& ratio, Goal goal, double bound);
// The same for a ratio that is reported and has no goal.
void PrintRatio(const char* label, const Value& ratio);

constexpr double kMiB = 1024.0 * 1024.0;

}  // namespace benchreport
