#pragma once

#include <Basalt/Synchronization.h>
#include <Loomix/TaskLX.h>

namespace Loomix {

class CThreadPoolImpl;

// How many threads a pool keeps, and when it starts and ends the ones above the minimum. Create checks them: a
// breach is an internal error.
struct CThreadPoolParams {
    // At least 1; started at once.
    int MinThreadsCount = 1;
    int MaxThreadsCount = 1;
    // AddTask starts another thread when at least so many tasks have been waiting for more than so many milliseconds.
    int GrowQueueLength = 1;
    std::uint32_t GrowDelay = Bsl::InfiniteTimeout;
    // The milliseconds without work after which a thread above the minimum ends. Not 0.
    std::uint32_t IdleTimeout = Bsl::InfiniteTimeout;
};

// Called on each pool thread, before its first task and after its last. A foundation error becomes a warning.
struct IThreadPoolListener {
    virtual ~IThreadPoolListener() = default;

    virtual void OnThreadStart() = 0;
    virtual void OnThreadExit() = 0;
};

// The owner of one running pool, which it stops when it goes. Any thread may call it. On one of the pool's threads,
// Stop and the destructor cancel the tasks but cannot wait for the threads, and warn of it.
class CThreadPool : public Bsl::CAllocatedOnCurrentManager {
public:
    CThreadPool();
    ~CThreadPool();

    // Starts the pool; an internal error when there is one. The listener may be null, and must outlive the threads.
    Bsl::CPtr<IThreadPoolTaskQueue> Create(const CThreadPoolParams& params, IThreadPoolListener* listener);
    // Cancels every task and waits for the threads to end, as the destructor does. Errors become warnings.
    void Stop() noexcept;
    // Whether the calling thread is one of the pool's, which cannot wait for the pool to stop.
    bool OwnsCallingThread() const;

private:
    mutable Bsl::CCriticalSection section;
    Bsl::CPtr<CThreadPoolImpl> pool;

    Bsl::CPtr<CThreadPoolImpl> getPool() const;
};

} // namespace Loomix
