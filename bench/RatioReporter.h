#pragma once
// What a benchmark program keeps of its runs to print ratios against a peer measured in the
// same run, once all runs are done.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace bench {

// The median of the values (the upper one of an even count), 0 when there are none.
inline double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Reports as the console reporter does, and keeps each run's real time and counters by the
// benchmark's name (as in BM_Name/arg:1). Runs that ended in an error and the aggregates of
// repetitions are not kept; with repetitions the figures are the median of the runs.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
            Kept& k = runs_[r.benchmark_name()];
            k.seconds.push_back(r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit));
            for (const auto& [counter, value] : r.counters) k.counters[counter].push_back(value.value);
        }
    }

    bool Has(const std::string& name) const { return runs_.count(name) != 0; }
    bool Has(const std::string& name, const std::string& counter) const {
        const auto it = runs_.find(name);
        return it != runs_.end() && it->second.counters.count(counter) != 0;
    }
    // Real time per iteration, in seconds; 0 for a benchmark that did not run.
    double Seconds(const std::string& name) const {
        const auto it = runs_.find(name);
        return it == runs_.end() ? 0 : Median(it->second.seconds);
    }
    // A counter as reported (a rate is per second); 0 for one that was not set.
    double Counter(const std::string& name, const std::string& counter) const {
        if (!Has(name, counter)) return 0;
        return Median(runs_.at(name).counters.at(counter));
    }

private:
    struct Kept {
        std::vector<double> seconds;
        std::map<std::string, std::vector<double>> counters;
    };
    std::map<std::string, Kept> runs_;
};

}  // namespace bench
