#pragma once

#include "ManualEvent.h"

#include <Basalt/List.h>

namespace Loomix {

// Lends events to any number of threads, so that a wait creates none. They are lent again in the order in which they
// came back, and are kept as long as the pool, which must outlive every lease.
class CManualEventPool {
public:
    // An event on loan. It is held through CPtr and goes back with the last pointer.
    class CLease : public CListNode<CLease> {
    public:
        explicit CLease(CManualEventPool& pool) : pool(pool) { event.Create(); }

        CManualEvent& Event() { return event; }
        // Gives one reference back. Giving back a lease that has none left is an internal error and changes
        // nothing; from a counted pointer, whose destructor cannot throw, that error ends the process.
        void Release();

    private:
        friend class CPtr<CLease>;

        CManualEventPool& pool;
        std::atomic<int> refCount = 0;
        CManualEvent event;

        void addRef() noexcept { refCount.fetch_add(1, std::memory_order_relaxed); }
        void release() noexcept { Release(); }
    };

    // The pool that all condition variables share.
    static CManualEventPool& Instance();

    ~CManualEventPool();

    // The event is not set.
    CPtr<CLease> Lease();

private:
    CCriticalSection section;
    CList<CLease> freeLeases;

    void takeBack(CLease* lease) noexcept;
};

} // namespace Loomix
