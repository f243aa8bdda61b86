#pragma once

#include "ConditionVariableLX.h"
#include "ObjectListLX.h"

#include <Loomix/TaskLX.h>

namespace Loomix {

// What a pool shares with its handles.
struct CPoolSynchronization {
    // The pool lock. It guards the pool's fields and the state, due time and links of every handle.
    CCriticalSection Section;
    CConditionVariable WorkAvailable;
    CConditionVariable TaskFinished;
};

// A task with its state and due time.
class CTaskHandle {
public:
    explicit CTaskHandle(CPtr<ITask> task);

    // 0 for a task that was queued without a time.
    std::int64_t DueTime() const { return dueTime; }
    bool IsQueued() const;
    // False for a handle that is queued already; it takes the new time all the same.
    bool MarkQueued(std::int64_t time);

protected:
    const CPtr<ITask> task;
    // Written under the pool lock, read by anyone.
    std::atomic<TTaskHandleState> state = TTaskHandleState::Idle;

private:
    std::int64_t dueTime = 0;
};

// The last reference to a handle is never dropped under the pool lock: the task's destructor may use the pool.
class CThreadPoolTaskHandle final : public ITaskHandle,
                                    public CTaskHandle,
                                    public CObjectListNode<CThreadPoolTaskHandle> {
public:
    // The synchronization is part of the pool, which the handle keeps alive.
    CThreadPoolTaskHandle(CPtr<IObject> pool, CPoolSynchronization& synchronization, CPtr<ITask> task);

    TTaskHandleState GetState() const override { return state; }
    bool Cancel() override;
    void Wait() override;

    // For the pool thread that has taken the handle out of the queue. Does nothing if that queuing is void by now.
    void Run();
    bool BelongsTo(const IObject* other) const { return pool == other; }
    // Wakes the threads in Wait if the state lets them go. Called under the pool lock.
    void NotifyWaiters();

private:
    const CPtr<IObject> pool;
    CPoolSynchronization& synchronization;
    int waitersCount = 0;

    bool isPending() const;
    bool withdraw();
    bool callTask(bool (ITask::*operation)(ITaskHandle*));
};

using CTaskList = CObjectList<CThreadPoolTaskHandle>;

} // namespace Loomix
