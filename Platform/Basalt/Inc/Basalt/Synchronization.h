#pragma once

#include <Basalt/Export.h>

#include <atomic>
#include <cstdint>
#include <mutex>

namespace Bsl {

// Time-outs are in milliseconds; this one never runs out.
inline constexpr std::uint32_t InfiniteTimeout = 0xFFFFFFFF;

// Milliseconds since the system started, on the clock that time-outs are measured by. It never steps back.
BSL_EXPORT std::uint64_t GetTickCount64() noexcept;
// The low 32 bits of the same, which wrap around every 49.7 days.
BSL_EXPORT std::uint32_t GetTickCount() noexcept;

// A lock that the thread which holds it must not take again.
using CCriticalSection = std::mutex;
using CCriticalSectionLock = std::unique_lock<CCriticalSection>;

// Leaves a held lock for a scope.
class CCriticalSectionUnlock {
public:
    explicit CCriticalSectionUnlock(CCriticalSectionLock& lock) : lock(lock) { lock.unlock(); }
    CCriticalSectionUnlock(const CCriticalSectionUnlock&) = delete;
    CCriticalSectionUnlock& operator=(const CCriticalSectionUnlock&) = delete;
    ~CCriticalSectionUnlock() { lock.lock(); }

private:
    CCriticalSectionLock& lock;
};

// A manual-reset event for any number of threads: a waiter gets through when it finds the event set.
// A thread whose Wait has returned true may destroy the event, even if the Set that woke it has yet to return.
class BSL_EXPORT CEvent {
public:
    void Set() noexcept;
    void Reset() noexcept;
    // False when the time ran out. A time-out of 0 only looks.
    bool Wait(std::uint32_t timeout = InfiniteTimeout) const noexcept;

private:
    // The word that waiters sleep on.
    enum class TState : std::uint32_t { Clear, ClearWithSleepers, Set };

    mutable std::atomic<TState> state = TState::Clear;
};

} // namespace Bsl
