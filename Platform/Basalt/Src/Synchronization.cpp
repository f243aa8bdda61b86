#include <Basalt/Synchronization.h>

#include <chrono>

namespace Bsl {

using std::chrono::milliseconds;

std::uint64_t GetTickCount64() noexcept
{
    return std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::uint32_t GetTickCount() noexcept
{
    return static_cast<std::uint32_t>(GetTickCount64());
}

void CEvent::Set() noexcept
{
    const std::lock_guard lock(mutex);
    isSet = true;
    changed.notify_all();
}

void CEvent::Reset() noexcept
{
    const std::lock_guard lock(mutex);
    isSet = false;
}

bool CEvent::Wait(std::uint32_t timeout) const noexcept
{
    const auto hasHappened = [this] { return isSet; };
    std::unique_lock lock(mutex);
    if (timeout != InfiniteTimeout) {
        return changed.wait_for(lock, milliseconds(timeout), hasHappened);
    }
    changed.wait(lock, hasHappened);
    return true;
}

} // namespace Bsl
