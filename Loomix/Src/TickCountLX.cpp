#include "TickCountLX.h"

namespace Loomix {

namespace {

constinit CMillisecondClock systemClock(GetTickCount64, GetTickCount);

} // namespace

std::uint64_t CMillisecondClock::GetTicks()
{
    if (getTicks64 != nullptr) {
        return getTicks64();
    }
    // Read under the lock: a reading that another thread has overtaken would look like a wrap-around.
    const CCriticalSectionLock lock(section);
    const std::uint32_t elapsed = getTicks32() - static_cast<std::uint32_t>(lastTicks);
    return lastTicks += elapsed;
}

std::uint64_t GetTickCount64Compat()
{
    return systemClock.GetTicks();
}

} // namespace Loomix
