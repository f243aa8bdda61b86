// How the pool and its threads start and stop. The queue's operations are in ThreadPoolQueueLX.cpp.

#include "ThreadPoolImplLX.h"

#include <algorithm>

namespace Loomix {

using enum TThreadPoolState;

CThreadPoolImpl::CThreadPoolImpl(const CThreadPoolParams& params, IThreadPoolListener* listener) :
    params(params), listener(listener)
{
    Require(params.MinThreadsCount >= 1, "MinThreadsCount {} is below 1", params.MinThreadsCount);
    Require(params.MaxThreadsCount >= params.MinThreadsCount, "MaxThreadsCount {} is below MinThreadsCount {}",
        params.MaxThreadsCount, params.MinThreadsCount);
    Require(params.GrowQueueLength >= 1, "GrowQueueLength {} is below 1", params.GrowQueueLength);
    Require(params.IdleTimeout != 0, "IdleTimeout is 0");
}

void CThreadPoolImpl::Start()
{
    CCriticalSectionLock lock = lockPool();
    Require(state == Created, "the pool is started in the state {}", state);
    // Set before the first thread exists: addThread leaves the lock, and OnThreadStarted raises an
    // error in the state Created.
    state = Started;
    try {
        for (int i = 0; i < params.MinThreadsCount; ++i) {
            addThread(lock);
        }
    } catch (...) {
        // RequestStop and WaitForStop take the lock themselves. They end and join the threads that
        // did start before the error goes on.
        lock.unlock();
        RequestStop();
        WaitForStop();
        throw;
    }
    // Growth is measured from here. Left at 0, the queue would seem to have been long ever since
    // the system started, and with a GrowQueueLength of 1 the first task could already add a
    // thread.
    lastShortTime = GetCurrentTicks();
}

void CThreadPoolImpl::RequestStop()
{
    const CCriticalSectionLock lock = lockPool();
    // Only a started pool drains; one that is cancelling stays so. Sleeping threads are all woken
    // to see the new state.
    if (state == Started) {
        state = Draining;
        synchronization.WorkAvailable.NotifyAll();
    }
}

void CThreadPoolImpl::CancelAll()
{
    CCriticalSectionLock lock = lockPool();
    if (!hasThreads()) {
        return;
    }
    // This also overrides draining. The state changes first, so that no task is added or handed
    // out while the lock is left below.
    state = Cancelling;
    synchronization.WorkAvailable.NotifyAll();
    schedule.MoveAllTo(tasksToCancel);
    for (CPoolThread* thread = runningThreads.Head(); thread != nullptr; thread = thread->Next()) {
        thread->RequestStop();
        // A running task that was queued again has just come over with the schedule's lists and
        // must not be added twice.
        if (const auto task = thread->CurrentTask(); task != nullptr && !task->IsInList()) {
            tasksToCancel.AddLast(task);
        }
    }
    // Callers who cancel take handles out of this list too, so it is read only under the lock.
    while (CPtr<CThreadPoolTaskHandle> head = tasksToCancel.Head()) {
        // Cancel takes the pool lock itself and may call the task. It also takes the handle out of
        // the list, which moves the loop on. The exchange lets this reference go before the lock
        // is retaken.
        const CCriticalSectionUnlock unlocked(lock);
        std::exchange(head, nullptr)->Cancel();
    }
}

bool CThreadPoolImpl::WaitForStop()
{
    Require(!OwnsCallingThread(), "a pool cannot be waited for on one of its threads");
    CCriticalSectionLock lock = lockPool();
    if (!hasThreads()) {
        return true;
    }
    const std::int64_t deadline = GetCurrentTicks() + InfiniteTimeout;
    // Threads change lists while a join has left the lock, so one pass may miss some. The pool is
    // stopped only when all three lists are empty at once.
    while (!startingThreads.IsEmpty() || !runningThreads.IsEmpty() || !finishedThreads.IsEmpty()) {
        if (GetCurrentTicks() >= deadline) {
            return false;
        }
        // Threads leave the first two lists by themselves.
        joinThreads(lock, false, deadline, startingThreads);
        joinThreads(lock, false, deadline, runningThreads);
        joinThreads(lock, true, deadline, finishedThreads);
    }
    state = Stopped;
    return true;
}

TThreadPoolState CThreadPoolImpl::GetState() const
{
    const CCriticalSectionLock lock = lockPool();
    return state;
}

int CThreadPoolImpl::GetThreadsCount() const
{
    const CCriticalSectionLock lock = lockPool();
    return threadsCount;
}

bool CThreadPoolImpl::OwnsCallingThread() const
{
    const CCriticalSectionLock lock = lockPool();
    // A thread is in this list during both listener calls, so the answer is true there as well.
    const CPoolThread* thread = runningThreads.Head();
    while (thread != nullptr && !thread->IsCallingThread()) {
        thread = thread->Next();
    }
    return thread != nullptr;
}

bool CThreadPoolImpl::OnThreadStarted(CPoolThread* thread)
{
    CCriticalSectionLock lock = lockPool();
    Require(hasThreads(), "a thread starts in the pool's state {}", state);
    Require(thread != nullptr && thread->List() == &startingThreads, "the thread is not among the starting ones");
    // CancelAll asks only running threads to stop, so one that was still starting has to notice
    // here. It skips the running list, and the listener is not told of its start.
    if (state == Cancelling) {
        finishedThreads.AddLast(CThreadList::Remove(thread));
        return false;
    }
    runningThreads.AddLast(CThreadList::Remove(thread));
    lock.unlock();
    if (listener != nullptr) {
        TryOrWarn([this] { listener->OnThreadStart(); });
    }
    return true;
}

void CThreadPoolImpl::OnThreadFinished(CPoolThread* thread)
{
    Require(thread != nullptr, "the thread is null");
    if (listener != nullptr) {
        TryOrWarn([this] { listener->OnThreadExit(); });
    }
    CCriticalSectionLock lock = lockPool();
    Require(hasThreads(), "a thread ends in the pool's state {}", state);
    Require(thread->List() == &runningThreads, "the thread is not among the running ones");
    // Each thread joins those that ended before it, so a pool that grows and shrinks does not pile them up.
    joinThreads(lock, true, std::numeric_limits<std::int64_t>::max(), finishedThreads);
    // The thread adds itself only after the joins, or it would wait for its own end. Until then it
    // counts as running, and WaitForStop waits for it.
    finishedThreads.AddLast(CThreadList::Remove(thread));
}

// Leaves the lock while the thread is being started.
void CThreadPoolImpl::addThread(CCriticalSectionLock& lock)
{
    Require(lock.owns_lock(), "the pool is not locked");
    const CPtr<CPoolThread> thread = NewOnRuntimeHeap<CPoolThread>(this);
    // Listed and counted before the lock is left: OnThreadStarted looks for the thread in this
    // list, and a concurrent AddTask must see the new count to respect MaxThreadsCount.
    startingThreads.AddLast(thread);
    ++threadsCount;
    try {
        // The inner scope ends before the handler runs, so the count and the list are put right
        // under the lock.
        const CCriticalSectionUnlock unlocked(lock);
        thread->Start();
    } catch (...) {
        --threadsCount;
        CThreadList::Remove(thread);
        throw;
    }
}

void CThreadPoolImpl::joinThreads(CCriticalSectionLock& lock, bool takeOut, std::int64_t deadline, CThreadList& threads)
{
    while (const CPtr<CPoolThread> thread = threads.Head()) {
        // Without takeOut the loop relies on the thread having moved itself to the finished list
        // before its end; the head is then another one.
        if (takeOut) {
            CThreadList::Remove(thread);
        }
        const CCriticalSectionUnlock unlocked(lock);
        // A deadline that has passed gives 0, not a negative number that would turn into a huge
        // unsigned wait: 1000 - 1200 becomes 0.
        if (!thread->Join(std::max<std::int64_t>(deadline - GetCurrentTicks(), 0))) {
            return;
        }
    }
}

} // namespace Loomix
