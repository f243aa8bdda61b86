// Many tiny tasks on four threads: what the queue and the hand-over between threads cost, against Boost.Asio's pool.
#include "Workloads.h"

#include <Folion/Module/AsyncProcessor.h>

#include <latch>

#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>

namespace Benchmarks {
namespace {

constexpr int TasksCount = 200'000;
constexpr int ThreadsCount = 4;

struct CCountingTask : Loomix::ITask {
    std::latch* Done = nullptr;

    bool Run(Loomix::ITaskHandle*) override
    {
        Done->count_down();
        return true;
    }
    bool Cancel(Loomix::ITaskHandle*) override { return false; }
};

void runOurs(benchmark::State& state)
{
    Folion::Async::CAsyncProcessor processor(ThreadsCount, true);
    Loomix::IThreadPoolTaskQueue& queue = *processor.GetProcessor().GetTaskQueue();
    const auto task = Bsl::New<CCountingTask>();
    for (auto _ : state) {
        std::latch done(TasksCount);
        task->Done = &done;
        for (int i = 0; i < TasksCount; ++i) {
            queue.AddTask(task);
        }
        done.wait();
    }
}

void runPeer(benchmark::State& state)
{
    boost::asio::thread_pool pool(ThreadsCount);
    for (auto _ : state) {
        std::latch done(TasksCount);
        for (int i = 0; i < TasksCount; ++i) {
            boost::asio::post(pool, [&done] { done.count_down(); });
        }
        done.wait();
    }
    pool.join();
}

CWorkload tasksWorkload()
{
    // An empty task has no answer; that each one ran once is what the latches show.
    CWorkload workload{
        "Tasks", "200,000 empty tasks on 4 threads", 1.0, [] { return std::string(); }, runOurs, runPeer};
    workload.IsSlow = true;
    return workload;
}

const CRegistration tasks(tasksWorkload());

} // namespace
} // namespace Benchmarks
