#include "AsyncProcessorRelease.h"

#include <Folion/Module/ClassifiersManager.h>

namespace Folion {

namespace {

// A plain pointer, because the hook below may also run after the module's static objects have been destroyed.
Async::CAsyncProcessor* asyncProcessor = nullptr;

const struct CReleaseAtUnload {
    ~CReleaseAtUnload() { ReleaseAsyncProcessor(); }
} releaseAtUnload;

// Tasks, and the managers of their threads, use static objects all over the module, so the threads must end before
// the first of those is destroyed. At dlclose, a destructor function runs before them all. It joins the threads under
// the loader's lock, so nothing that they run may need the loader: no dlopen, dladdr or lazy binding.
[[gnu::destructor]] void stopThreads()
{
    if (asyncProcessor != nullptr) {
        asyncProcessor->GetProcessor().Stop();
    }
}

// At exit, destructor functions come too late: static objects go first, the youngest first. This one is younger than
// all that existed when the processor was first asked for, the program's own included.
void stopThreadsAtExit()
{
    static const struct CStopper {
        ~CStopper() { stopThreads(); }
    } stopper;
}

} // namespace

Async::CAsyncProcessor::CAsyncProcessor(int threadsCount, bool useThreads) :
    processor(useThreads ? threadsCount : 0), threadsCount(threadsCount), useThreads(useThreads)
{
    heapManager.Create(0);
}

Async::CAsyncProcessor::~CAsyncProcessor()
{
    processor.Stop();
    heapManager.Destroy(true);
}

Async::CAsyncProcessor& CClassifiersManager::GetAsyncProcessor(int threadsCount, bool useThreads)
{
    Require(threadsCount >= 0, {"ClassifiersManager", 52, "the thread count {} is negative"}, threadsCount);
    if (asyncProcessor != nullptr && asyncProcessor->GetThreadsCount() == threadsCount
        && asyncProcessor->UsesThreads() == useThreads) {
        return *asyncProcessor;
    }
    ReleaseAsyncProcessor();
    Require(asyncProcessor == nullptr, "a task cannot replace the processor that runs it");
    stopThreadsAtExit();
    const CMemoryManagerSwitcher defaultAllocation(nullptr);
    asyncProcessor = new Async::CAsyncProcessor(threadsCount, useThreads);
    return *asyncProcessor;
}

void ReleaseAsyncProcessor() noexcept
{
    if (asyncProcessor != nullptr && !asyncProcessor->GetProcessor().OwnsCallingThread()) {
        // In this order, a task that asks for the processor while it is being stopped still finds it.
        stopThreads();
        delete std::exchange(asyncProcessor, nullptr);
    }
}

} // namespace Folion
