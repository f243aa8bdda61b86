// How tasks enter the pool and reach its threads. Starting and stopping are in ThreadPoolLX.cpp.

#include "ThreadPoolImplLX.h"
#include "TickCountLX.h"

#include <algorithm>

namespace Loomix {

using enum TThreadPoolState;

CPtr<ITaskHandle> CThreadPoolImpl::AddTask(const CPtr<ITask>& task)
{
    CPtr<CThreadPoolTaskHandle> handle = makeHandle(task);
    CCriticalSectionLock lock = lockPool();
    if (state != Started) {
        return nullptr;
    }
    insertReadyTask(*handle);
    if (threadsCount < params.MaxThreadsCount && schedule.ReadyCount() >= params.GrowQueueLength
        && GetCurrentTicks() - lastShortTime > params.GrowDelay) {
        addThread(lock);
    }
    return handle;
}

CPtr<ITaskHandle> CThreadPoolImpl::AddTaskAt(const CPtr<ITask>& task, std::int64_t time)
{
    CPtr<CThreadPoolTaskHandle> handle = makeHandle(task);
    const CCriticalSectionLock lock = lockPool();
    if (state != Started) {
        return nullptr;
    }
    insertTimedTask(*handle, time);
    return handle;
}

bool CThreadPoolImpl::RequeueTask(ITaskHandle* handle)
{
    Require(handle != nullptr, "the handle is null");
    const CCriticalSectionLock lock = lockPool();
    if (state != Started) {
        return false;
    }
    insertReadyTask(ownHandle(handle));
    return true;
}

bool CThreadPoolImpl::RequeueTaskAt(ITaskHandle* handle, std::int64_t time)
{
    Require(handle != nullptr, "the handle is null");
    Require(time >= 1, "the time {} is below 1", time);
    const CCriticalSectionLock lock = lockPool();
    if (state != Started) {
        return false;
    }
    insertTimedTask(ownHandle(handle), time);
    return true;
}

std::int64_t CThreadPoolImpl::GetCurrentTicks() const
{
    return static_cast<std::int64_t>(GetTickCount64Compat());
}

CPtr<CThreadPoolTaskHandle> CThreadPoolImpl::makeHandle(const CPtr<ITask>& task)
{
    return NewOnRuntimeHeap<CThreadPoolTaskHandle>(this, synchronization, task);
}

CThreadPoolTaskHandle& CThreadPoolImpl::ownHandle(ITaskHandle* handle) const
{
    CThreadPoolTaskHandle* own = CheckCast<CThreadPoolTaskHandle>(handle);
    Require(own->BelongsTo(this), "the handle belongs to another pool");
    return *own;
}

void CThreadPoolImpl::insertReadyTask(CThreadPoolTaskHandle& handle)
{
    // Asked beforehand: a refused MarkQueued would change the time of a handle that stands in a list sorted by it.
    Require(!handle.IsQueued(), "the task is queued already");
    handle.MarkQueued(0);
    handle.NotifyWaiters();
    schedule.AddReady(&handle);
    wakeThread();
    if (schedule.ReadyCount() < params.GrowQueueLength) {
        lastShortTime = GetCurrentTicks();
    }
}

void CThreadPoolImpl::insertTimedTask(CThreadPoolTaskHandle& handle, std::int64_t time)
{
    const CPtr<CThreadPoolTaskHandle> keepAlive = CTaskList::Remove(&handle);
    handle.MarkQueued(time);
    handle.NotifyWaiters();
    schedule.AddTimed(&handle);
    if (schedule.TimedHead() == &handle) {
        timedWaiter = nullptr;
        synchronization.WorkAvailable.NotifyOne();
    }
}

bool CThreadPoolImpl::GetNextTask(CPoolThread* thread, CPtr<CThreadPoolTaskHandle>& task)
{
    Require(thread != nullptr, "the thread is null");
    task = nullptr;
    CCriticalSectionLock lock = lockPool();
    while (state == Started || state == Draining) {
        const std::int64_t now = GetCurrentTicks();
        task = takeTask(now);
        if (task != nullptr) {
            return true;
        }
        if (state == Draining && schedule.TimedHead() == nullptr) {
            // The others may be waiting for the time of a task that has been cancelled.
            synchronization.WorkAvailable.NotifyAll();
            break;
        }
        if (!waitForWork(lock, thread, now)) {
            if (threadsCount <= params.MinThreadsCount) {
                return true;
            }
            --threadsCount;
            break;
        }
    }
    return false;
}

CPtr<CThreadPoolTaskHandle> CThreadPoolImpl::takeTask(std::int64_t now)
{
    schedule.PromoteDueTasks(now);
    if (schedule.ReadyCount() - 1 < params.GrowQueueLength) {
        lastShortTime = now;
    }
    CPtr<CThreadPoolTaskHandle> task = schedule.TakeNext();
    // This thread will be busy, so another one must take the next task or watch the time.
    if (task != nullptr && (schedule.ReadyCount() > 0 || (timedWaiter == nullptr && schedule.TimedHead() != nullptr))) {
        wakeThread();
    }
    return task;
}

// Waking costs more than a short task, so only one thread is woken at a time. It wakes the next if work is left.
void CThreadPoolImpl::wakeThread()
{
    if (!isThreadWaking) {
        isThreadWaking = synchronization.WorkAvailable.NotifyOne();
    }
}

bool CThreadPoolImpl::sleep(CCriticalSectionLock& lock, std::uint32_t timeout)
{
    const bool isNotified = synchronization.WorkAvailable.TimedWait(lock, timeout);
    if (isNotified) {
        isThreadWaking = false;
    }
    return isNotified;
}

// False when the thread has had nothing to do, not even the time to watch, for the whole idle time-out.
bool CThreadPoolImpl::waitForWork(CCriticalSectionLock& lock, const CPoolThread* thread, std::int64_t now)
{
    const CThreadPoolTaskHandle* head = schedule.TimedHead();
    if (head == nullptr || (timedWaiter != nullptr && awaitedTask == head && state != Draining)) {
        return sleep(lock, params.IdleTimeout);
    }
    timedWaiter = thread;
    awaitedTask = head;
    const auto timeout = std::min<std::int64_t>({head->DueTime() - now, params.IdleTimeout, InfiniteTimeout - 1});
    sleep(lock, static_cast<std::uint32_t>(timeout));
    if (timedWaiter == thread) {
        timedWaiter = nullptr;
    }
    return true;
}

} // namespace Loomix
