/*
 * Holds at most one pool, which is started on creation and stopped at the latest on destruction.
 * Stopping leaves the pointer set, so a second Create is refused even then.
 */
#include "ThreadPoolImplLX.h"

namespace Loomix {

CThreadPool::CThreadPool() = default;

CThreadPool::~CThreadPool()
{
    Stop();
}

CPtr<IThreadPoolTaskQueue> CThreadPool::Create(const CThreadPoolParams& params, IThreadPoolListener* listener)
{
    const CCriticalSectionLock lock(section);
    Require(pool == nullptr, "the pool has been created already");
    const CPtr<CThreadPoolImpl> created = NewOnRuntimeHeap<CThreadPoolImpl>(params, listener);
    created->Start();
    // Set only once Start has succeeded; after a failed start the holder is still empty and Create
    // can be called again.
    pool = created;
    return created;
}

void CThreadPool::Stop() noexcept
{
    if (const CPtr<CThreadPoolImpl> stopping = getPool()) {
        TryOrWarn([&] {
            stopping->CancelAll();
            stopping->WaitForStop();
        });
    }
}

bool CThreadPool::OwnsCallingThread() const
{
    const CPtr<CThreadPoolImpl> current = getPool();
    return current != nullptr && current->OwnsCallingThread();
}

CPtr<CThreadPoolImpl> CThreadPool::getPool() const
{
    const CCriticalSectionLock lock(section);
    return pool;
}

} // namespace Loomix
