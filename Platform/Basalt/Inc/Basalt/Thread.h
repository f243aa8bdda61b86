#pragma once

#include <Basalt/Errors.h>
#include <Basalt/Synchronization.h>

#include <functional>
#include <optional>

#include <pthread.h>

namespace Bsl {

// The check error for a thread that the system would not create. Its first text is the errno value.
inline constexpr CError ERR_CANNOT_START_THREAD{L"ERR_CANNOT_START_THREAD"};

// A thread of the operating system, started once and waited for by any number of others and by the destructor.
// It begins with the default allocation and the default floating-point environment, whatever its creator had.
// Starting it twice is an internal error; a start that the system refuses raises std::bad_alloc for want of memory
// and ERR_CANNOT_START_THREAD otherwise.
class BSL_EXPORT CThreadBase {
public:
    CThreadBase(const CThreadBase&) = delete;
    CThreadBase& operator=(const CThreadBase&) = delete;
    virtual ~CThreadBase();

    // The exit code, once the thread is gone together with its thread-local values; nothing when its function has
    // not returned in time. An internal error before the start and on the thread itself.
    std::optional<int> WaitForReturn(std::uint32_t timeout = InfiniteTimeout);
    bool IsCallingThread() const noexcept;

protected:
    CThreadBase() = default;

    void startThread(std::function<int()> function);

private:
    enum class TState { Created, Started, Joined };

    std::function<int()> function;
    int exitCode = 0;
    CEvent returned;
    // Guards the state and the handle: the system lets only one thread join.
    CCriticalSection section;
    TState state = TState::Created;
    pthread_t handle{};

    static void* trampoline(void* thread);
    void join() noexcept;
};

// A thread that calls one function with one argument.
template<class Argument>
class CThread : public CThreadBase {
public:
    using TEntry = int (*)(Argument&);

    explicit CThread(TEntry entry) : entry(entry) { Require(entry != nullptr, "the entry function is null"); }

    void Start(Argument argument)
    {
        startThread([entry = entry, argument = std::move(argument)]() mutable { return entry(argument); });
    }

private:
    const TEntry entry;
};

} // namespace Bsl
