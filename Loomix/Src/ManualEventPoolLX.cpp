#include "ManualEventPoolLX.h"

namespace Loomix {

namespace {

// Built early, so that it is destroyed after every thread pool.
[[gnu::init_priority(200)]] CManualEventPool sharedPool;

} // namespace

void CManualEventPool::CLease::Release() noexcept
{
    if (refCount.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        pool.takeBack(this);
    }
}

CManualEventPool& CManualEventPool::Instance()
{
    return sharedPool;
}

CManualEventPool::~CManualEventPool()
{
    while (!freeLeases.IsEmpty()) {
        delete freeLeases.First();
    }
}

CPtr<CManualEventPool::CLease> CManualEventPool::Lease()
{
    const CCriticalSectionLock lock(section);
    CLease* lease = freeLeases.First();
    if (lease == nullptr) {
        return new CLease(*this);
    }
    lease->Event().Reset();
    lease->Detach();
    return lease;
}

void CManualEventPool::takeBack(CLease* lease) noexcept
{
    if (!lease->Event().IsOpen()) {
        delete lease;
        return;
    }
    const CCriticalSectionLock lock(section);
    freeLeases.AddLast(*lease);
}

} // namespace Loomix
