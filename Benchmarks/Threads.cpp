// Four threads against one on the same workloads: each thread has its own model, inputs and memory manager, and
// runs on a core of its own from those that the program may use (taskset chooses them). Four must do at least 3.4
// times the work of one in the same time.
#include "Workloads.h"

#include <Basalt/MemoryManagers.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <chrono>
#include <thread>

#include <pthread.h>
#include <sched.h>

namespace Benchmarks {
namespace {

constexpr auto Duration = std::chrono::milliseconds(1000);
constexpr int Rounds = 3;
constexpr int WarmCalls = 20;

// The cores that the program may run on, in order.
std::vector<int> allowedCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    sched_getaffinity(0, sizeof(set), &set);
    std::vector<int> cores;
    for (int core = 0; core < CPU_SETSIZE; ++core) {
        if (CPU_ISSET(core, &set)) {
            cores.push_back(core);
        }
    }
    return cores;
}

void pinTo(int core)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(core, &set);
    pthread_setaffinity_np(pthread_self(), sizeof(set), &set);
}

struct CThroughput {
    double CallsPerSecond = 0;
    // The processor time that the threads had over the time taken: how many cores they had in fact.
    double Cores = 0;
};

// The calls a second that the threads do together, each on its own core.
CThroughput throughput(const CWorkload& workload, int threadsCount, const std::vector<int>& cores)
{
    std::atomic<bool> isDone = false;
    std::atomic<long> calls = 0;
    std::atomic<double> processorSeconds = 0;
    std::barrier ready(threadsCount + 1);
    std::vector<std::thread> threads;
    for (int index = 0; index < threadsCount; ++index) {
        threads.emplace_back([&, core = cores[static_cast<std::size_t>(index) % cores.size()]] {
            pinTo(core);
            Bsl::CHeapManager memory;
            memory.Create(1 << 20);
            {
                const Bsl::CMemoryManagerSwitcher ownMemory(&memory);
                const std::function<void()> run = workload.OwnRunner();
                for (int call = 0; call < WarmCalls; ++call) {
                    run();
                }
                ready.arrive_and_wait();
                const double started = ThreadSeconds();
                long done = 0;
                for (; !isDone.load(std::memory_order_relaxed); ++done) {
                    run();
                }
                calls += done;
                processorSeconds += ThreadSeconds() - started;
            }
            memory.Destroy(true);
        });
    }
    ready.arrive_and_wait();
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(Duration);
    isDone = true;
    for (std::thread& thread : threads) {
        thread.join();
    }
    // The calls under way when the time was up are counted, and so is their time.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return {static_cast<double>(calls) / seconds, processorSeconds / seconds};
}

bool byCalls(const CThroughput& first, const CThroughput& second)
{
    return first.CallsPerSecond < second.CallsPerSecond;
}

std::vector<CGrowth> measureThreads()
{
    const std::vector<int> cores = allowedCores();
    std::vector<CGrowth> figures;
    for (const CWorkload& workload : Workloads()) {
        if (!workload.OwnRunner
            || (workload.Name != "Forest" && workload.Name != "Mixture" && workload.Name != "Mobile")) {
            continue;
        }
        // Other programs take cores away now and then: the best of a few rounds is the nearest to an idle machine.
        CThroughput one;
        CThroughput four;
        for (int round = 0; round < Rounds; ++round) {
            one = std::max(one, throughput(workload, 1, cores), byCalls);
            four = std::max(four, throughput(workload, 4, cores), byCalls);
        }
        figures.push_back({workload.Name + " on 4 threads",
            Text("the work of four threads over one, on ", std::min<std::size_t>(cores.size(), 4), " cores; they had ",
                Formatted("%.2f", four.Cores), " of the cores, one thread ", Formatted("%.2f", one.Cores)),
            Formatted("%.0f calls/s", four.CallsPerSecond), Formatted("%.0f calls/s", one.CallsPerSecond),
            four.CallsPerSecond / one.CallsPerSecond, 3.4, true});
    }
    return figures;
}

CWorkload threadsWorkload()
{
    CWorkload workload{"Threads", "four threads against one", 0, {}, {}, {}};
    workload.Growth = measureThreads;
    return workload;
}

const CRegistration threads(threadsWorkload());

} // namespace
} // namespace Benchmarks
