#pragma once

#include <Basalt/Memory.h>

namespace Bsl {

// Sets the calling thread's manager and returns the previous one, for a switch that no scope can hold.
IMemoryManager* ExchangeCurrentManager(IMemoryManager* manager) noexcept;

} // namespace Bsl
