/*
 * Collects benchmark results while the usual console table is printed, and turns them into means,
 * spreads and ratios. ReportRuns files the runs that had no error into one series per benchmark:
 * repetitions as samples, the library's mean and standard deviation as aggregates. Get reads a
 * series back, preferring the aggregates and computing from the samples otherwise, so lookups make
 * sense once the benchmarks have run. Times are held in milliseconds whatever unit a benchmark
 * displays. A Value with zero repetitions means missing data and passes through Ratio to the print
 * functions.
 */
#include "bench_report.h"

#include <cmath>
#include <cstdio>

namespace benchreport {

namespace {

std::string Key(const benchmark::BenchmarkReporter::Run& run)
{
    const auto& name = run.run_name;
    return name.args.empty() ? name.function_name : name.function_name + "/" + name.args;
}

double Milliseconds(double perIteration, benchmark::TimeUnit unit)
{
    // The adjusted time comes multiplied by the unit's multiplier, so dividing by it gives seconds
    // again: 250 in microseconds becomes 250 / 1e6 * 1e3 = 0.25.
    return perIteration / benchmark::GetTimeUnitMultiplier(unit) * 1e3;
}

}  // namespace

Value Ratio(const Value& a, const Value& b)
{
    Value r;
    // A zero divisor also yields the default Value, which prints as not measured.
    if (!a.Measured() || !b.Measured() || b.mean == 0) return r;
    r.mean = a.mean / b.mean;
    const double ra = a.mean != 0 ? a.stddev / a.mean : 0;
    const double rb = b.stddev / b.mean;
    // Relative spreads add as squares, taking a and b as independent: 10 ± 1 over 5 ± 0.5 gives 2
    // with a spread of 2 * sqrt(0.01 + 0.01), about 0.28.
    r.stddev = std::fabs(r.mean) * std::sqrt(ra * ra + rb * rb);
    r.repetitions = a.repetitions < b.repetitions ? a.repetitions : b.repetitions;
    return r;
}

void Reporter::ReportRuns(const std::vector<Run>& runs)
{
    ConsoleReporter::ReportRuns(runs);
    for (const auto& run : runs) {
        if (run.error_occurred) continue;
        // The key leaves out the aggregate suffix, so the repetitions and their aggregates meet in
        // one series.
        Series& s = series_[Key(run)];
        if (run.run_type == Run::RT_Aggregate) {
            // Only the mean and the standard deviation are in the unit of
            // the values; the coefficient of variation and the median are not
            // used.
            std::map<std::string, double>* into = nullptr;
            if (run.aggregate_name == "mean") {
                into = &s.mean;
                s.aggregatedRepetitions = static_cast<int>(run.repetitions);
            } else if (run.aggregate_name == "stddev") {
                into = &s.stddev;
            }
            if (!into) continue;
            (*into)["cpu"] = Milliseconds(run.GetAdjustedCPUTime(), run.time_unit);
            (*into)["real"] = Milliseconds(run.GetAdjustedRealTime(), run.time_unit);
            // Counters share the map with the times, so a counter named "cpu" or "real" would
            // replace the time.
            for (const auto& [name, counter] : run.counters) (*into)[name] = counter.value;
            continue;
        }
        s.samples["cpu"].push_back(Milliseconds(run.GetAdjustedCPUTime(), run.time_unit));
        s.samples["real"].push_back(Milliseconds(run.GetAdjustedRealTime(), run.time_unit));
        for (const auto& [name, counter] : run.counters) s.samples[name].push_back(counter.value);
    }
}

Value Reporter::Get(const std::string& benchmark, const std::string& value) const
{
    Value v;
    const auto found = series_.find(benchmark);
    if (found == series_.end()) return v;
    const Series& s = found->second;
    // Aggregates exist only for repeated benchmarks; a single repetition is answered from its
    // sample below.
    if (const auto mean = s.mean.find(value); mean != s.mean.end() && s.aggregatedRepetitions > 0) {
        v.mean = mean->second;
        const auto sd = s.stddev.find(value);
        v.stddev = sd != s.stddev.end() ? sd->second : 0;
        v.repetitions = s.aggregatedRepetitions;
        return v;
    }
    const auto samples = s.samples.find(value);
    if (samples == s.samples.end() || samples->second.empty()) return v;
    const auto& x = samples->second;
    double sum = 0;
    for (double d : x) sum += d;
    v.mean = sum / static_cast<double>(x.size());
    // The sample deviation divides by n - 1: samples 1, 2, 3 give a mean of 2 and sqrt(2 / 2) = 1.
    // One sample keeps the default 0.
    if (x.size() > 1) {
        double sq = 0;
        for (double d : x) sq += (d - v.mean) * (d - v.mean);
        v.stddev = std::sqrt(sq / static_cast<double>(x.size() - 1));
    }
    v.repetitions = static_cast<int>(x.size());
    return v;
}

Value Reporter::CpuMs(const std::string& benchmark) const { return Get(benchmark, "cpu"); }

Value Reporter::RealMs(const std::string& benchmark) const { return Get(benchmark, "real"); }

Value Reporter::Counter(const std::string& benchmark, const std::string& counter) const
{
    return Get(benchmark, counter);
}

void PrintValue(const char* label, const Value& v, const char* unit, double scale)
{
    if (!v.Measured()) {
        std::printf("%-36s not measured\n", label);
        return;
    }
    std::printf("%-36s %12.3f ± %.3f %s (%d repetition%s)\n", label, v.mean / scale, v.stddev / scale, unit,
                v.repetitions, v.repetitions == 1 ? "" : "s");
}

void PrintRatio(const char* label, const Value& ratio, Goal goal, double bound)
{
    const char* sign = goal == Goal::AtMost ? "<=" : ">=";
    // This must come before the comparison, since the default mean of 0 would pass an AtMost goal.
    if (!ratio.Measured()) {
        std::printf("ratio %s: not measured (goal %s %g)\n", label, sign, bound);
        return;
    }
    const bool met = goal == Goal::AtMost ? ratio.mean <= bound : ratio.mean >= bound;
    std::printf("ratio %s: %.3f ± %.3f from the means of %d repetition%s (goal %s %g: %s)\n", label, ratio.mean,
                ratio.stddev, ratio.repetitions, ratio.repetitions == 1 ? "" : "s", sign, bound,
                met ? "met" : "not met");
}

void PrintRatio(const char* label, const Value& ratio)
{
    if (!ratio.Measured()) {
        std::printf("ratio %s: not measured\n", label);
        return;
    }
    std::printf("ratio %s: %.3f ± %.3f from the means of %d repetition%s\n", label, ratio.mean, ratio.stddev,
                ratio.repetitions, ratio.repetitions == 1 ? "" : "s");
}

}  // namespace benchreport
