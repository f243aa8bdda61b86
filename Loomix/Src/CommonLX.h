#pragma once

#include <Basalt/Object.h>
#include <Basalt/Synchronization.h>

namespace Loomix {

using namespace Bsl;

// The pool's objects pass between threads and outlive calls, so they never come from a caller's memory manager.
template<class T, class... Arguments>
CPtr<T> NewOnRuntimeHeap(Arguments&&... arguments)
{
    const CMemoryManagerSwitcher defaultAllocation(nullptr);
    return New<T>(std::forward<Arguments>(arguments)...);
}

// Runs an action whose failure has nobody to be thrown to. A foundation error, lack of memory included, becomes a
// warning and the result false.
template<class Action>
bool TryOrWarn(Action&& action)
{
    try {
        std::forward<Action>(action)();
        return true;
    } catch (const CException& error) {
        Warning(error);
    } catch (const std::bad_alloc& error) {
        Warning(error);
    }
    return false;
}

} // namespace Loomix
