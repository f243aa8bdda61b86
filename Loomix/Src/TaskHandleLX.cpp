#include "TaskHandleLX.h"

namespace Loomix {

using enum TTaskHandleState;

CTaskHandle::CTaskHandle(CPtr<ITask> newTask) : task(std::move(newTask))
{
    Require(task != nullptr, "the task is null");
}

bool CTaskHandle::IsQueued() const
{
    return state == Queued || state == RunningAndQueued;
}

bool CTaskHandle::MarkQueued(std::int64_t time)
{
    dueTime = time;
    if (IsQueued()) {
        return false;
    }
    state = state == Running ? RunningAndQueued : Queued;
    return true;
}

CThreadPoolTaskHandle::CThreadPoolTaskHandle(
    CPtr<IObject> newPool, CPoolSynchronization& synchronization, CPtr<ITask> task) :
    CTaskHandle(std::move(task)), pool(std::move(newPool)), synchronization(synchronization)
{
    Require(pool != nullptr, "the pool is null");
}

void CThreadPoolTaskHandle::Run()
{
    CCriticalSectionLock lock(synchronization.Section);
    // A handle that is in a list again was queued anew since this thread took it, and waits for its new turn.
    if (state != Queued || IsInList()) {
        return;
    }
    state = Running;
    lock.unlock();
    const bool isDone = callTask(&ITask::Run);
    lock.lock();
    if (state == RunningAndQueued) {
        // It has kept its place in the queue, where this thread looks next.
        state = Queued;
        return;
    }
    Require(state == Running, "a run ends in the state {}", GetState());
    state = isDone ? Idle : Cancelled;
    NotifyWaiters();
}

bool CThreadPoolTaskHandle::Cancel()
{
    const CPtr<ITaskHandle> keepAlive = this;
    return withdraw() || callTask(&ITask::Cancel);
}

void CThreadPoolTaskHandle::Wait()
{
    CCriticalSectionLock lock(synchronization.Section);
    ++waitersCount;
    while (isPending()) {
        synchronization.TaskFinished.TimedWait(lock, InfiniteTimeout);
    }
    --waitersCount;
}

void CThreadPoolTaskHandle::NotifyWaiters()
{
    // All handles share the condition; the end of a task that nobody waits for leaves the others' waiters asleep.
    if (waitersCount > 0 && !isPending()) {
        synchronization.TaskFinished.NotifyAll();
    }
}

bool CThreadPoolTaskHandle::isPending() const
{
    const TTaskHandleState current = state;
    return current == Queued || current == Running;
}

// Takes back the handle's queuing. True when that leaves the task with nothing to stop.
bool CThreadPoolTaskHandle::withdraw()
{
    const CCriticalSectionLock lock(synchronization.Section);
    CTaskList::Remove(this);
    if (!IsQueued()) {
        return false;
    }
    state = state == Queued ? Cancelled : Running;
    NotifyWaiters();
    // A thread that waits for this task's time must look again.
    synchronization.WorkAvailable.NotifyOne();
    return state == Cancelled;
}

bool CThreadPoolTaskHandle::callTask(bool (ITask::*operation)(ITaskHandle*))
{
    bool result = false;
    TryOrWarn([&] { result = (task.Ptr()->*operation)(this); });
    return result;
}

} // namespace Loomix
