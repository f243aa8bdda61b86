#pragma once

#include "PoolThreadLX.h"
#include "TaskScheduleLX.h"

#include <Loomix/ThreadPoolLX.h>

namespace Loomix {

enum class TThreadPoolState : std::int32_t { Created = 0, Started = 1, Cancelling = 2, Draining = 3, Stopped = 4 };

// The pool, for any number of threads. Its threads and queued handles refer to it, so whoever starts it must also
// stop it: RequestStop or CancelAll, then WaitForStop. It is started only once.
// Locks, outermost first: the holder's, the pool's, a thread's, a condition's, the event pool's. None of them is held
// while a task or the listener is called or a thread is joined.
class CThreadPoolImpl : public IThreadPoolTaskQueue, public IThreadPoolTaskQueueInternal {
public:
    CThreadPoolImpl(const CThreadPoolParams& params, IThreadPoolListener* listener);

    // If a thread cannot be started, the pool is stopped and the error passed on.
    void Start();
    // Refuses new work. The threads run what is queued, timed tasks at their time, and end.
    void RequestStop();
    // Refuses new work, cancels what is queued and asks running tasks to stop. Does not wait.
    void CancelAll();
    // Joins every thread; false after 49.7 days. An internal error on one of those threads.
    bool WaitForStop();

    TThreadPoolState GetState() const;
    // Threads that were created and have not ended for want of work.
    int GetThreadsCount() const;
    bool OwnsCallingThread() const;

    CPtr<ITaskHandle> AddTask(const CPtr<ITask>& task) override;
    CPtr<ITaskHandle> AddTaskAt(const CPtr<ITask>& task, std::int64_t time) override;
    bool RequeueTask(ITaskHandle* handle) override;
    bool RequeueTaskAt(ITaskHandle* handle, std::int64_t time) override;
    std::int64_t GetCurrentTicks() const override;

    bool OnThreadStarted(CPoolThread* thread) override;
    void OnThreadFinished(CPoolThread* thread) override;
    bool GetNextTask(CPoolThread* thread, CPtr<CThreadPoolTaskHandle>& task) override;

private:
    const CThreadPoolParams params;
    IThreadPoolListener* const listener;
    mutable CPoolSynchronization synchronization;
    TThreadPoolState state = TThreadPoolState::Created;
    CTaskSchedule schedule;
    // What CancelAll has gathered and not yet cancelled.
    CTaskList tasksToCancel;
    // The one thread that wakes for the next due time, and the task it wakes for. Only compared, never followed.
    const CPoolThread* timedWaiter = nullptr;
    const CThreadPoolTaskHandle* awaitedTask = nullptr;
    // A thread has been notified of work and has not looked at the queue yet.
    bool isThreadWaking = false;
    CThreadList startingThreads;
    CThreadList runningThreads;
    CThreadList finishedThreads;
    int threadsCount = 0;
    // When the ready queue was last seen shorter than the length at which the pool grows.
    std::int64_t lastShortTime = 0;

    CCriticalSectionLock lockPool() const { return CCriticalSectionLock(synchronization.Section); }
    bool hasThreads() const { return state != TThreadPoolState::Created && state != TThreadPoolState::Stopped; }

    CPtr<CThreadPoolTaskHandle> makeHandle(const CPtr<ITask>& task);
    CThreadPoolTaskHandle& ownHandle(ITaskHandle* handle) const;
    void insertReadyTask(CThreadPoolTaskHandle& handle);
    void insertTimedTask(CThreadPoolTaskHandle& handle, std::int64_t time);
    CPtr<CThreadPoolTaskHandle> takeTask(std::int64_t now);
    void wakeThread();
    bool sleep(CCriticalSectionLock& lock, std::uint32_t timeout);
    bool waitForWork(CCriticalSectionLock& lock, const CPoolThread* thread, std::int64_t now);

    void addThread(CCriticalSectionLock& lock);
    void joinThreads(CCriticalSectionLock& lock, bool takeOut, std::int64_t deadline, CThreadList& threads);
};

} // namespace Loomix
