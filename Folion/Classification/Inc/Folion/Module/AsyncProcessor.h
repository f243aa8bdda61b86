#pragma once

#include <Basalt/MemoryManagers.h>
#include <Corbel/CoroutinesTaskProcessor.h>

namespace Folion::Async {

// Threads for callers' tasks and a heap that the tasks may share, for any number of threads at once. The one instance
// comes from CClassifiersManager::GetAsyncProcessor. When it goes, its tasks are cancelled and waited for; then the
// heap is freed, with whatever is still in it.
class BSL_EXPORT CAsyncProcessor {
public:
    CAsyncProcessor(int threadsCount, bool useThreads);
    ~CAsyncProcessor();

    Bsl::CHeapManager& GetHeapManager() { return heapManager; }
    // Has no task queue when the count is 0 or threads are not used.
    Corbel::CCoroutinesTaskProcessor& GetProcessor() { return processor; }

    // As they were asked for.
    int GetThreadsCount() const { return threadsCount; }
    bool UsesThreads() const { return useThreads; }

private:
    Bsl::CHeapManager heapManager;
    Corbel::CCoroutinesTaskProcessor processor;
    const int threadsCount;
    const bool useThreads;
};

} // namespace Folion::Async
