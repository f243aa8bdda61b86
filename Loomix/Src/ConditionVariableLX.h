#pragma once

#include "ManualEventPoolLX.h"

namespace Loomix {

// A condition variable that wakes its waiters in the order in which they came, and never without a reason.
// Nobody may be waiting when it is destroyed.
class CConditionVariable {
public:
    // Leaves the caller's lock for the wait and holds it again afterwards, in every case. True when notified, false
    // when the time ran out. A time-out of 0 is an internal error.
    bool TimedWait(CCriticalSectionLock& callersLock, std::uint32_t timeout);
    // Neither needs the caller's lock. False when nobody was waiting.
    bool NotifyOne();
    void NotifyAll();

private:
    // Lives on the waiting thread's stack. The notifier shares the lease, so it can set the event when the waiter has
    // gone, and the event is lent to nobody else before that.
    struct CWaiter : CListNode<CWaiter> {
        const CPtr<CManualEventPool::CLease> Lease = CManualEventPool::Instance().Lease();
    };

    CCriticalSection section;
    CList<CWaiter> waiters;

    CPtr<CManualEventPool::CLease> unlinkOldest();
};

} // namespace Loomix
