#include "ConditionVariableLX.h"

namespace Loomix {

bool CConditionVariable::TimedWait(CCriticalSectionLock& callersLock, std::uint32_t timeout)
{
    Require(timeout != 0, "the time-out is 0");
    CWaiter waiter;
    CCriticalSectionLock lock(section);
    waiters.AddLast(waiter);
    lock.unlock();

    // The waiter is linked by now, so it misses no notification that follows a change under the caller's lock.
    const CCriticalSectionUnlock unlocked(callersLock);
    if (waiter.Lease->Event().Wait(timeout)) {
        return true;
    }
    // Whoever unlinks the waiter decides the result, so a notification that meets a time-out is not lost.
    const CCriticalSectionLock lockAgain(section);
    const bool isNotified = !waiter.IsInList();
    waiter.Detach();
    return isNotified;
}

bool CConditionVariable::NotifyOne()
{
    CCriticalSectionLock lock(section);
    if (const auto lease = unlinkOldest()) {
        lock.unlock();
        lease->Event().Set();
        return true;
    }
    return false;
}

void CConditionVariable::NotifyAll()
{
    const CCriticalSectionLock lock(section);
    while (const auto lease = unlinkOldest()) {
        lease->Event().Set();
    }
}

CPtr<CManualEventPool::CLease> CConditionVariable::unlinkOldest()
{
    CWaiter* waiter = waiters.First();
    if (waiter == nullptr) {
        return nullptr;
    }
    waiter->Detach();
    return waiter->Lease;
}

} // namespace Loomix
