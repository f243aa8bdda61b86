/*
 * Runs a function on a POSIX thread and hands back its exit code. The trampoline stores the code
 * and sets an event; WaitForReturn waits for that event, joins the thread and reads the code. The
 * state moves from Created to Started to Joined under the section's lock.
 */
#include <Basalt/Thread.h>

#include <cerrno>
#include <cfenv>
#include <system_error>

namespace Bsl {

namespace {

thread_local const CThreadBase* callingThread = nullptr;

} // namespace

CThreadBase::~CThreadBase()
{
    join();
}

void CThreadBase::startThread(std::function<int()> newFunction)
{
    const CCriticalSectionLock lock(section);
    Require(state == TState::Created, "the thread has been started already");
    // Must precede pthread_create, since the new thread reads it without the lock.
    function = std::move(newFunction);
    const int error = pthread_create(&handle, nullptr, trampoline, this);
    if (error == ENOMEM) {
        throw std::bad_alloc();
    }
    if (error != 0) {
        ThrowCheckError(
            ERR_CANNOT_START_THREAD, std::to_wstring(error), "{}", {std::generic_category().message(error)});
    }
    // After a failure the state remains Created, so the destructor joins nothing.
    state = TState::Started;
}

void* CThreadBase::trampoline(void* thread)
{
    auto& self = *static_cast<CThreadBase*>(thread);
    callingThread = &self;
    // A new thread inherits the floating-point settings of its creator; this restores the
    // defaults.
    std::fesetenv(FE_DFL_ENV);
    self.exitCode = self.function();
    self.returned.Set();
    return nullptr;
}

std::optional<int> CThreadBase::WaitForReturn(std::uint32_t timeout)
{
    Require(!IsCallingThread(), "a thread cannot wait for itself");
    {
        const CCriticalSectionLock lock(section);
        Require(state != TState::Created, "the thread has not been started");
    }
    if (!returned.Wait(timeout)) {
        return std::nullopt;
    }
    // The timeout no longer applies here, but the function has returned and only the thread's own
    // ending remains.
    join();
    return exitCode;
}

bool CThreadBase::IsCallingThread() const noexcept
{
    return callingThread == this;
}

void CThreadBase::join() noexcept
{
    const CCriticalSectionLock lock(section);
    // Joining the same thread twice is undefined, so later callers find Joined and do nothing.
    if (state == TState::Started) {
        pthread_join(handle, nullptr);
        state = TState::Joined;
    }
}

} // namespace Bsl
