#pragma once

#include "CommonLX.h"

namespace Loomix {

// A 64-bit millisecond clock for any number of threads. Without a 64-bit source it counts the wrap-arounds of the
// 32-bit one, and must then be read at least once between two of them.
class CMillisecondClock {
public:
    constexpr CMillisecondClock(std::uint64_t (*getTicks64)(), std::uint32_t (*getTicks32)()) :
        getTicks64(getTicks64), getTicks32(getTicks32)
    {}

    std::uint64_t GetTicks();

private:
    std::uint64_t (*const getTicks64)();
    std::uint32_t (*const getTicks32)();
    CCriticalSection section;
    std::uint64_t lastTicks = 0;
};

// Milliseconds since the system started.
std::uint64_t GetTickCount64Compat();

} // namespace Loomix
