#include "PoolThreadLX.h"

#include <algorithm>

namespace Loomix {

using enum TPoolThreadState;

CPoolThread::CPoolThread(CPtr<IThreadPoolTaskQueueInternal> newPool) : CThread(threadEntry), pool(std::move(newPool))
{
    Require(pool != nullptr, "the pool is null");
}

CPoolThread::~CPoolThread()
{
    TryOrWarn([this] { Join(InfiniteTimeout); });
}

void CPoolThread::Start()
{
    const CCriticalSectionLock lock(section);
    Require(state == Created, "the thread is started in the state {}", state);
    CThread::Start(this);
    state = Started;
}

void CPoolThread::RequestStop()
{
    const CCriticalSectionLock lock(section);
    Require(state != Created, "the thread has not been started");
    if (state == Started) {
        state = Stopping;
    }
}

bool CPoolThread::Join(std::uint64_t timeout)
{
    CCriticalSectionLock lock(section);
    if (state == Created || state == Joined) {
        return true;
    }
    lock.unlock();
    if (!WaitForReturn(static_cast<std::uint32_t>(std::min<std::uint64_t>(timeout, InfiniteTimeout)))) {
        return false;
    }
    lock.lock();
    state = Joined;
    return true;
}

CPtr<CThreadPoolTaskHandle> CPoolThread::CurrentTask() const
{
    const CCriticalSectionLock lock(section);
    return currentTask;
}

int CPoolThread::threadEntry(CPoolThread*& thread)
{
    const CPtr<CPoolThread> self = thread;
    bool isClean = false;
    TryOrWarn([&] { isClean = self->run(); });
    return isClean ? 0 : 1;
}

// False when an error ended the loop.
bool CPoolThread::run()
{
    bool isClean = true;
    if (pool->OnThreadStarted(this)) {
        // Even after an error the pool must hear of the end, or it would wait for this thread for ever.
        isClean = TryOrWarn([this] { runTasks(); });
        pool->OnThreadFinished(this);
    }
    RequestStop();
    return isClean;
}

void CPoolThread::runTasks()
{
    CPtr<CThreadPoolTaskHandle> task;
    while (pool->GetNextTask(this, task)) {
        if (task == nullptr) {
            continue;
        }
        // A task that is in no list and not yet current would be missed by the pool's cancelling.
        if (!setCurrentTask(task)) {
            task->Cancel();
            return;
        }
        TryOrWarn([&] { task->Run(); });
        setCurrentTask(nullptr);
    }
}

// False, with no task current, when the thread has been asked to stop.
bool CPoolThread::setCurrentTask(const CPtr<CThreadPoolTaskHandle>& task)
{
    const CCriticalSectionLock lock(section);
    const bool mayRun = state != Stopping;
    currentTask = mayRun ? task : nullptr;
    return mayRun;
}

} // namespace Loomix
