#include "ManualEventPoolLX.h"

namespace Loomix {

namespace {

// Built early, so that it is destroyed after every thread pool.
[[gnu::init_priority(200)]] CManualEventPool sharedPool;

} // namespace

void CManualEventPool::CLease::Release()
{
    // A count that is not above 0 stays as it is: taken below 0, it would keep the lease out of the pool for good.
    int count = refCount.load(std::memory_order_relaxed);
    do {
        Require(count > 0, "a lease of an event is given back with the count {}, not 1 or more", count);
    } while (!refCount.compare_exchange_weak(count, count - 1, std::memory_order_acq_rel, std::memory_order_relaxed));
    if (count == 1) {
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
