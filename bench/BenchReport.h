// What the benchmark programs share: the medians of each benchmark's time and counters for the
// ratio lines they print (from the median aggregate under --benchmark_repetitions, with or without
// --benchmark_report_aggregates_only, else from the runs themselves), a benchmark that runs two
// compared sides in turns and times each on its own, default flags that interleave repetitions of
// the benchmarks, and the peak memory one operation takes.
#ifndef RKWS_BENCH_REPORT_H
#define RKWS_BENCH_REPORT_H

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace rkbench {

class MedianReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            benchmark::BenchmarkName runName = run.run_name;
            runName.min_time.clear();  // a benchmark's own minimum time is not part of its name here
            const std::string name = runName.str();
            if (run.run_type == Run::RT_Aggregate) {
                if (run.aggregate_name == "median") {
                    medians_[name] = run.GetAdjustedRealTime();
                    for (const auto& counter : run.counters)
                        medians_[name + ":" + counter.first] = counter.second.value;
                }
            } else {
                samples_[name].push_back(run.GetAdjustedRealTime());
                for (const auto& counter : run.counters)
                    samples_[name + ":" + counter.first].push_back(counter.second.value);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Median real time per iteration of the benchmark (in its own time unit), the median of a
    // counter for the name followed by ":" and the counter's name; 0 when it did not run.
    double Median(const std::string& name) const
    {
        auto m = medians_.find(name);
        if (m != medians_.end())
            return m->second;
        auto s = samples_.find(name);
        if (s == samples_.end() || s->second.empty())
            return 0;
        std::vector<double> v = s->second;
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }

    // Prints "label: ratio (goal), cpu: ratio" from the medians of a benchmark's counters "ratio"
    // and "ratio_cpu", for a benchmark that times both compared sides itself.
    void CounterRatio(const char* label, const std::string& name, double goal) const
    {
        const double ratio = Median(name + ":ratio"), cpu = Median(name + ":ratio_cpu");
        if (ratio > 0 && cpu > 0)
            std::printf("%-60s %.3f (goal <= %.2f), cpu %.3f\n", label, ratio, goal, cpu);
    }

private:
    std::map<std::string, double> medians_;
    std::map<std::string, std::vector<double>> samples_;
};

// Real and CPU time of one side, summed over its runs.
class SideTime {
public:
    template <class Run> bool Time(Run& run)
    {
        const double cpu = ThreadSeconds();
        const auto real = std::chrono::steady_clock::now();
        const bool done = run();
        realSeconds_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - real).count();
        cpuSeconds_ += ThreadSeconds() - cpu;
        return done;
    }
    double Real() const { return realSeconds_; }
    double Cpu() const { return cpuSeconds_; }

private:
    static double ThreadSeconds()
    {
        timespec t;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
    }

    double realSeconds_ = 0;
    double cpuSeconds_ = 0;
};

// Both compared sides in every iteration, each timed on its own, the layer first in one iteration
// and the floor first in the next: both meet the same state of the machine, however it drifts while
// the benchmark runs. Counters: each side's real time per operation and the ratio of the two
// sides' real and CPU times.
template <class Layer, class Floor> void Paired(benchmark::State& state, Layer layerSide, Floor floorSide)
{
    SideTime layer, floor;
    bool layerFirst = true;
    for (auto _ : state) {
        const bool done = layerFirst ? layer.Time(layerSide) && floor.Time(floorSide)
                                     : floor.Time(floorSide) && layer.Time(layerSide);
        if (!done)
            state.SkipWithError("an operation failed");
        layerFirst = !layerFirst;
    }
    const double operations = static_cast<double>(state.iterations());
    state.counters["layer_us"] = layer.Real() / operations * 1e6;
    state.counters["floor_us"] = floor.Real() / operations * 1e6;
    state.counters["ratio"] = floor.Real() > 0 ? layer.Real() / floor.Real() : 0;
    state.counters["ratio_cpu"] = floor.Cpu() > 0 ? layer.Cpu() / floor.Cpu() : 0;
}

// The program's arguments behind default flags: three repetitions of every benchmark, run in random
// interleaved order so that compared sides share the machine's state. Later flags override them.
inline std::vector<char*> WithDefaults(int argc, char** argv)
{
    static char repetitions[] = "--benchmark_repetitions=3";
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    std::vector<char*> args = {argv[0], repetitions, interleave};
    for (int i = 1; i < argc; ++i)
        args.push_back(argv[i]);
    args.push_back(nullptr);
    return args;
}

// Runs the benchmarks the arguments select, behind the default flags, reporting to reporter.
inline void RunWithDefaults(int argc, char** argv, MedianReporter& reporter)
{
    std::vector<char*> args = WithDefaults(argc, argv);
    int count = static_cast<int>(args.size()) - 1;
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks(&reporter);
}

// N of a --calls=N argument, 0 without one.
inline int CallsFlag(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--calls=", 8) == 0)
            return std::atoi(argv[i] + 8);
    return 0;
}

inline long StatusKilobytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::atol(line.c_str() + std::strlen(field));
    return -1;
}

// Peak resident memory (bytes) that one run of `operation` adds, measured in a child process so that
// each measurement starts from the same state; -1 when it cannot be measured.
inline long PeakBytes(const std::function<void()>& operation)
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        malloc_trim(0);
        const long start = StatusKilobytes("VmRSS:");
        operation();
        const long peak = StatusKilobytes("VmHWM:");
        const long bytes = (peak - start) * 1024;
        ssize_t written = write(fds[1], &bytes, sizeof bytes);
        _exit(written == sizeof bytes ? 0 : 1);
    }
    close(fds[1]);
    long bytes = -1;
    if (child < 0 || read(fds[0], &bytes, sizeof bytes) != sizeof bytes)
        bytes = -1;
    close(fds[0]);
    if (child > 0)
        waitpid(child, nullptr, 0);
    return bytes;
}

}  // namespace rkbench

#endif  // RKWS_BENCH_REPORT_H
