#pragma once

#include "CommonLX.h"

#include <optional>

namespace Loomix {

// A manual-reset event that exists between Create and Close. Using it at another time is an internal error.
class CManualEvent {
public:
    // The event starts out not set.
    void Create();
    void Close() noexcept { event.reset(); }
    bool IsOpen() const { return event.has_value(); }

    void Set() { openEvent().Set(); }
    void Reset() { openEvent().Reset(); }
    // False when the time ran out.
    bool Wait(std::uint32_t timeout) { return openEvent().Wait(timeout); }

private:
    std::optional<CEvent> event;

    CEvent& openEvent();
};

} // namespace Loomix
