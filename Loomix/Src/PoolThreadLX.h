#pragma once

#include "TaskHandleLX.h"

#include <Basalt/Thread.h>

namespace Loomix {

class CPoolThread;

// What a pool thread asks of its pool.
struct IThreadPoolTaskQueueInternal : virtual IObject {
    // False tells the thread to end at once.
    virtual bool OnThreadStarted(CPoolThread* thread) = 0;
    // The thread's last call.
    virtual void OnThreadFinished(CPoolThread* thread) = 0;
    // Waits for work. False tells the thread to end; true without a task, to ask again.
    virtual bool GetNextTask(CPoolThread* thread, CPtr<CThreadPoolTaskHandle>& task) = 0;
};

enum class TPoolThreadState : std::int32_t { Created = 0, Started = 1, Stopping = 2, Joined = 3 };

// One worker of a pool. Whoever starts it keeps a reference until it is joined: a thread cannot destroy itself.
class CPoolThread final : public CThread<CPoolThread*>, public virtual IObject, public CObjectListNode<CPoolThread> {
public:
    explicit CPoolThread(CPtr<IThreadPoolTaskQueueInternal> pool);
    ~CPoolThread() override;

    void Start();
    // The thread starts no further task. An internal error before Start.
    void RequestStop();
    // Waits so many milliseconds for the thread to end; false when the time ran out.
    bool Join(std::uint64_t timeout);
    // Null between tasks.
    CPtr<CThreadPoolTaskHandle> CurrentTask() const;

private:
    const CPtr<IThreadPoolTaskQueueInternal> pool;
    // Guards the two fields below. It may be taken under the pool lock, and is never held while the pool is called.
    mutable CCriticalSection section;
    TPoolThreadState state = TPoolThreadState::Created;
    CPtr<CThreadPoolTaskHandle> currentTask;

    static int threadEntry(CPoolThread*& thread);
    bool run();
    void runTasks();
    bool setCurrentTask(const CPtr<CThreadPoolTaskHandle>& task);
};

using CThreadList = CObjectList<CPoolThread>;

} // namespace Loomix
