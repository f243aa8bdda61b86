/*
 * Provides monotonic tick counts and an event built on a Linux futex. A waiter marks the event's
 * word as ClearWithSleepers before it sleeps, so Set makes a system call only if someone may be
 * asleep. Wait leaves the event set.
 */
#include <Basalt/Synchronization.h>

#include <cerrno>
#include <chrono>
#include <climits>

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace Bsl {

using namespace std::chrono;

namespace {

timespec deadlineAfter(std::uint32_t timeout)
{
    // An absolute time on the monotonic clock, as the futex call expects, so waking early does not
    // lengthen the wait. At 5.9 s a timeout of 250 gives {6, 150000000}.
    const nanoseconds time = steady_clock::now().time_since_epoch() + milliseconds(timeout);
    return {duration_cast<seconds>(time).count(), (time % 1s).count()};
}

} // namespace

std::uint64_t GetTickCount64() noexcept
{
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::uint32_t GetTickCount() noexcept
{
    // Starts again from 0 after 2^32 ms, about 49.7 days.
    return static_cast<std::uint32_t>(GetTickCount64());
}

void CEvent::Set() noexcept
{
    // Waking needs only the word's address, so it does no harm if the event is gone by then.
    if (state.exchange(TState::Set) == TState::ClearWithSleepers) {
        syscall(SYS_futex, &state, FUTEX_WAKE_PRIVATE, INT_MAX);
    }
}

void CEvent::Reset() noexcept
{
    TState expected = TState::Set;
    // ClearWithSleepers must stay as it is, or the next Set would not wake the sleepers.
    state.compare_exchange_strong(expected, TState::Clear);
}

bool CEvent::Wait(std::uint32_t timeout) const noexcept
{
    const timespec deadline = timeout == InfiniteTimeout ? timespec{} : deadlineAfter(timeout);
    for (;;) {
        TState seen = TState::Clear;
        if (!state.compare_exchange_strong(seen, TState::ClearWithSleepers) && seen == TState::Set) {
            return true;
        }
        // The kernel sleeps only if the word still is ClearWithSleepers, so a Set just before this
        // call is not missed. Any other return leads to another look at the state.
        const long result = syscall(SYS_futex, &state, FUTEX_WAIT_BITSET_PRIVATE, TState::ClearWithSleepers,
            timeout == InfiniteTimeout ? nullptr : &deadline, nullptr, FUTEX_BITSET_MATCH_ANY);
        if (result != 0 && errno == ETIMEDOUT) {
            return false;
        }
    }
}

} // namespace Bsl
