#pragma once

#include <Loomix/TaskLX.h>

#include <memory>

namespace Loomix {

class CThreadPool;
struct IThreadPoolListener;

} // namespace Loomix

namespace Corbel {

// Owns a pool with a fixed number of threads and offers its queue. One thread builds and destroys the processor; in
// between, any thread may use it.
class BSL_EXPORT CCoroutinesTaskProcessor : public Bsl::CAllocatedOnCurrentManager {
public:
    // Starts the threads. With a count of 0 there is no pool; a negative count is an internal error.
    explicit CCoroutinesTaskProcessor(int threadsCount);
    ~CCoroutinesTaskProcessor();

    // Null without a pool. A queue that is kept beyond the processor's life refuses all work.
    Loomix::IThreadPoolTaskQueue* GetTaskQueue() const { return taskQueue; }

    // Cancels every task and waits for the threads to end, as the destructor does. The last tasks can still reach the
    // processor meanwhile.
    void Stop() noexcept;
    // Whether the calling thread is one of the pool's, which can neither stop nor destroy the processor.
    bool OwnsCallingThread() const;

private:
    std::unique_ptr<Loomix::IThreadPoolListener> listener;
    std::unique_ptr<Loomix::CThreadPool> pool;
    Bsl::CPtr<Loomix::IThreadPoolTaskQueue> taskQueue;
};

} // namespace Corbel
