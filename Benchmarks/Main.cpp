// Checks the answers of every workload against its peer, then times both and prints our time over the peer's.
#include "Workloads.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <regex>

#include <opencv2/core/utility.hpp>

namespace Benchmarks {

std::vector<CWorkload>& Workloads()
{
    // A static local is built at the first call, so namespace-scope objects in other files can
    // fill the list during static initialization, in whatever order the files are initialized.
    static std::vector<CWorkload> workloads;
    return workloads;
}

namespace {

// Keeps the real time of each entry for the table.
class CTableReporter : public benchmark::ConsoleReporter {
public:
    // Nanoseconds per iteration under the registered name, such as "Mixture/Folion"; printTable
    // looks the two sides up by it.
    std::map<std::string, double> Times;

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // Failed runs carry no usable time, and the aggregates of repetitions (mean, median)
            // would overwrite the plain runs. With repetitions the last one stays.
            if (!run.error_occurred && run.aggregate_name.empty()) {
                // The accumulated time is in seconds over all iterations: 0.5 s over 1000
                // iterations gives 500000 ns. The function name leaves out suffixes such as the
                // minimum time, so slow workloads keep the same key.
                Times[run.run_name.function_name] =
                    run.real_accumulated_time * 1e9 / static_cast<double>(run.iterations);
            }
        }
    }
};

// Microseconds are the smallest unit: 250 ns gives "0.25 µs", and 2500000 ns gives "2.50 ms".
std::string duration(double nanoseconds)
{
    char text[32];
    if (nanoseconds >= 1e9) {
        std::snprintf(text, sizeof(text), "%.2f s", nanoseconds / 1e9);
    } else if (nanoseconds >= 1e6) {
        std::snprintf(text, sizeof(text), "%.2f ms", nanoseconds / 1e6);
    } else {
        std::snprintf(text, sizeof(text), "%.2f µs", nanoseconds / 1e3);
    }
    return text;
}

void printTable(const std::map<std::string, double>& times)
{
    std::cout << "\n| Workload | What | Ours | Peer | Ours / peer | At most | |\n|---|---|---|---|---|---|---|\n";
    for (const CWorkload& workload : Workloads()) {
        const auto ours = times.find(workload.Name + "/Folion");
        const auto peer = times.find(workload.Name + "/Peer");
        // A side that the filter left out or that failed has no time, and a ratio needs both.
        if (ours == times.end() || peer == times.end()) {
            continue;
        }
        const double ratio = ours->second / peer->second;
        char ratioText[16];
        std::snprintf(ratioText, sizeof(ratioText), "%.3f", ratio);
        std::cout << Text("| ", workload.Name, " | ", workload.What, " | ", duration(ours->second), " | ",
            duration(peer->second), " | ", std::string_view(ratioText), " | ", workload.Limit, " | ",
            ratio <= workload.Limit ? "holds" : "missed", " |\n");
    }
}

// The figures of growth of the workloads that the filter takes, as rows of the same table.
void printGrowth(const std::regex& filter)
{
    for (const CWorkload& workload : Workloads()) {
        // These figures don't pass through Google Benchmark, so the filter is applied here, to the
        // workload's name without the side.
        if (!workload.Growth || !std::regex_search(workload.Name, filter)) {
            continue;
        }
        for (const CGrowth& growth : workload.Growth()) {
            // IsLeast turns the comparison round: against a limit of 2, a ratio of 2.5 holds when
            // it is set and misses when it isn't.
            const bool holds = growth.IsLeast ? growth.Ratio >= growth.Limit : growth.Ratio <= growth.Limit;
            std::cout << Text("| ", growth.Name, " | ", growth.What, " | ", growth.Larger, " | ", growth.Smaller, " | ",
                Formatted("%.3f", growth.Ratio), " | ", growth.IsLeast ? "at least " : "", growth.Limit, " | ",
                holds ? "holds" : "missed", " |\n");
        }
    }
    std::string load;
    // If the file can't be opened, load stays empty and the line below is still printed.
    std::getline(std::ifstream("/proc/loadavg"), load);
    std::cout << "\nLoad average (1, 5 and 15 minutes, tasks): " << load << "\n";
}

// Google Benchmark keeps its filter to itself: the figures of growth read it from the arguments.
std::regex filterOf(int argc, char** argv)
{
    const std::string_view flag = "--benchmark_filter=";
    std::string filter = ".";
    for (int index = 1; index < argc; ++index) {
        if (std::string_view(argv[index]).starts_with(flag)) {
            filter = argv[index] + flag.size();
        }
    }
    return std::regex(filter == "all" ? "." : filter);
}

} // namespace
} // namespace Benchmarks

int main(int argc, char** argv)
{
    using namespace Benchmarks;
    // Must come before Initialize, which takes the flags that it knows out of argv.
    const std::regex filter = filterOf(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Each side runs on one thread unless a workload says otherwise; OpenCV would share a call among every core that
    // the program may use.
    cv::setNumThreads(1);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    bool agree = true;
    for (const CWorkload& workload : Workloads()) {
        if (!workload.Check) {
            continue;
        }
        // Checks run before any timing and whatever the filter is. One difference doesn't keep the
        // others from being printed, but it ends the program with 1 before the benchmarks.
        const std::string difference = workload.Check();
        std::cout << Text(workload.Name, ": ",
            !difference.empty() ? difference
                : workload.Ours ? "the answers agree"
                                : "holds",
            "\n");
        agree = agree && difference.empty();
    }
    if (!agree) {
        return 1;
    }
    for (const CWorkload& workload : Workloads()) {
        if (!workload.Ours) {
            continue;
        }
        // The names end in the "/Folion" and "/Peer" that printTable looks for, so the two places
        // must change together.
        for (const auto& [side, run] : {std::pair("Folion", &workload.Ours), {"Peer", &workload.Peer}}) {
            auto* entry = benchmark::RegisterBenchmark((workload.Name + "/" + side).c_str(), *run);
            entry->Unit(benchmark::kMicrosecond);
            if (workload.IsSlow) {
                entry->MinTime(0.5);
            }
        }
    }
    CTableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printTable(reporter.Times);
    printGrowth(filter);
    benchmark::Shutdown();
    return 0;
}
