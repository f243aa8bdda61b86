/*
 * Keeps a pool of fixed size by passing one count as both minimum and maximum; for 0 the pool
 * stays null, so later calls test it.
 */
#include <Corbel/CoroutineMessages.h>
#include <Corbel/CoroutinesTaskProcessor.h>
#include <Loomix/ThreadPoolLX.h>

namespace Corbel {

CCoroutinesTaskProcessor::CCoroutinesTaskProcessor(int threadsCount)
{
    Bsl::Require(threadsCount >= 0, {"CoroutinesTaskProcessor", 93, "the thread count {} is negative"}, threadsCount);
    if (threadsCount > 0) {
        pool = std::make_unique<Loomix::CThreadPool>();
        taskQueue = pool->Create({.MinThreadsCount = threadsCount, .MaxThreadsCount = threadsCount}, listener.get());
    }
}

CCoroutinesTaskProcessor::~CCoroutinesTaskProcessor()
{
    // Stopping here, before the members go, leaves them whole for the last tasks.
    Stop();
}

void CCoroutinesTaskProcessor::Stop() noexcept
{
    if (pool != nullptr) {
        pool->Stop();
    }
}

bool CCoroutinesTaskProcessor::OwnsCallingThread() const
{
    return pool != nullptr && pool->OwnsCallingThread();
}

} // namespace Corbel
