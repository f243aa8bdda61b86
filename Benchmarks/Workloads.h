#pragma once

// A workload is one model run by us and by the library that a user would pick instead, on the same inputs. Its check
// runs both on every input and says how their answers differ, before anything is timed.
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace Benchmarks {

// A figure of growth: ours on the larger work (more instances, a larger page, more threads) against ours on the
// smaller one, measured in the same run.
struct CGrowth {
    std::string Name;
    std::string What;
    std::string Larger;
    std::string Smaller;
    double Ratio = 0;
    double Limit = 0;
    // The ratio must reach the limit rather than stay within it.
    bool IsLeast = false;
};

struct CWorkload {
    std::string Name;
    std::string What;
    // Our time over the peer's may be at most this.
    double Limit = 1;
    // An empty text when the answers agree, else what differs; none for a workload of figures of growth alone.
    std::function<std::string()> Check;
    // Empty for a workload that is a check alone.
    std::function<void(benchmark::State&)> Ours;
    std::function<void(benchmark::State&)> Peer;
    // The entries take long enough for one round each.
    bool IsSlow = false;
    // Ours for a thread of its own: a model and inputs that no other thread uses, answering one input a call.
    std::function<std::function<void()>()> OwnRunner = {};
    // Measured after the entries, when the filter takes the name; empty for a workload without figures of growth.
    std::function<std::vector<CGrowth>()> Growth = {};
};

std::vector<CWorkload>& Workloads();

struct CRegistration {
    explicit CRegistration(CWorkload workload) { Workloads().push_back(std::move(workload)); }
};

// A number in the shortest form that reads back exactly.
inline std::string Piece(double value)
{
    char buffer[32];
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof(buffer), value).ptr);
}
inline std::string Piece(std::integral auto value)
{
    return std::to_string(value);
}
inline std::string Piece(std::string_view text)
{
    return std::string(text);
}

// The pieces joined.
template<class... Pieces>
std::string Text(const Pieces&... pieces)
{
    return (std::string() + ... + Piece(pieces));
}

// Runs run(input) once an iteration, with the input going round the count of them.
template<class Run>
void RunInTurn(benchmark::State& state, int count, Run run)
{
    int input = 0;
    for (auto _ : state) {
        run(input);
        input = input + 1 == count ? 0 : input + 1;
    }
}

// One number through a printf format, for the figures of growth.
inline std::string Formatted(const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof(text), format, value);
    return text;
}

// The processor time of the calling thread, which other programs on the machine do not take from.
inline double ThreadSeconds()
{
    timespec time{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) * 1e-9;
}

// The seconds that work() takes at least, over the rounds.
template<class Work>
double LeastSeconds(int rounds, Work work)
{
    double least = 1e9;
    for (int round = 0; round < rounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        work();
        least = std::min(least, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return least;
}

// A result that the optimizer may not drop.
template<class T>
void Keep(const T& value)
{
    benchmark::DoNotOptimize(value);
}

} // namespace Benchmarks
