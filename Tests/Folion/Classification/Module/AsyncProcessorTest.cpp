/*
 * Checks how long the threads, the queue and the heap of the classifiers manager's asynchronous
 * processor live. The fixture counts the threads a test starts, asks the manager for the
 * processor's task queue, and at the end releases the modules and expects the count to settle at
 * 0. The tests vary the arguments of the request, leave the threads idle, or release the manager
 * from outside and from within a task.
 */
#include "TaskSupport.h"

#include <Basalt/Module.h>
#include <Folion/Classification.h>

namespace Testing {

using Folion::CClassifiersManager;

namespace {

class AsyncProcessor : public testing::Test {
protected:
    const CNewThreads threads;

    static IThreadPoolTaskQueue* getQueue(int threadsCount, bool useThreads = true)
    {
        return CClassifiersManager::GetAsyncProcessor(threadsCount, useThreads).GetProcessor().GetTaskQueue();
    }

    void TearDown() override
    {
        ReleaseModules();
        EXPECT_TRUE(threads.SettleAt(0));
    }
};

} // namespace

TEST_F(AsyncProcessor, IsKeptForTheSameArgumentsAndRebuiltForOthers)
{
    // The counted pointer keeps this queue alive after its processor is replaced, so it can still
    // be called at the end, where it takes no more tasks and returns null.
    const CPtr<IThreadPoolTaskQueue> first = getQueue(4);
    EXPECT_EQ(threads.Folders().size(), 4u);
    EXPECT_ERROR("InternalError ClassifiersManager 52", getQueue(-1));
    EXPECT_ERROR("InternalError CoroutinesTaskProcessor 93", Corbel::CCoroutinesTaskProcessor(-1));
    EXPECT_EQ(getQueue(4), first);

    const struct {
        int Count;
        bool UseThreads;
        unsigned Threads;
    } requests[] = {{4, false, 0}, {4, true, 4}, {2, true, 2}, {0, true, 0}};
    for (const auto& request : requests) {
        EXPECT_EQ(getQueue(request.Count, request.UseThreads) != nullptr, request.Threads > 0);
        EXPECT_TRUE(threads.SettleAt(request.Threads));
    }
    EXPECT_EQ(first->AddTask(New<CTask>()), nullptr);
}

TEST_F(AsyncProcessor, IdleThreadsAreNeverGivenTheProcessor)
{
    getQueue(3)->AddTask(New<CTask>())->Wait();
    // A task due at Never stays queued, so the threads must sleep though work is pending.
    getQueue(3)->AddTaskAt(New<CTask>(), Never);
    EXPECT_TRUE(threads.FallAsleep(std::chrono::milliseconds(100)));
}

TEST_F(AsyncProcessor, TheHeapAndTheProcessorOutliveTheLastTask)
{
    auto& processor = CClassifiersManager::GetAsyncProcessor(1, true);
    const auto task = New<CGate>();
    task->OnRun = [&](ITaskHandle*) {
        const CMemoryManagerSwitcher switcher(&processor.GetHeapManager());
        CArray<int> numbers{1, 2, 3};
        task->Entered.Set();
        task->Open.Wait();
        numbers.SetSize(1000);
        return numbers[2] == 3 && &CClassifiersManager::GetAsyncProcessor(1, true) == &processor;
    };
    const CPtr<ITaskHandle> running = getQueue(1)->AddTask(task);
    const CPtr<ITaskHandle> queued = getQueue(1)->AddTask(task);
    task->Entered.Wait();

    // The state of the running task is read without a wait, so the release itself must last until
    // that task has ended. The task may still grow its array, so the heap must live as long.
    CClassifiersManager::ReleaseObject();
    EXPECT_EQ(running->GetState(), Idle);
    EXPECT_EQ(StateAfterWait(queued), Cancelled);
    EXPECT_EQ(task->Runs, 1);
}

TEST_F(AsyncProcessor, ATaskHasItsOwnManagerAndCannotDestroyTheProcessor)
{
    const CClassifiersManager* callers = CClassifiersManager::GetObjectW();
    const CPtr<IThreadPoolTaskQueue> queue = getQueue(1);
    const auto task = New<CTask>([&](ITaskHandle*) {
        EXPECT_NE(CClassifiersManager::GetObjectW(), callers);
        EXPECT_INTERNAL_ERROR(getQueue(2));
        CClassifiersManager::ReleaseObject();
        return getQueue(1) == queue;
    });
    EXPECT_EQ(StateAfterWait(queue->AddTask(task)), Idle);
}

TEST_F(AsyncProcessor, TakesNothingFromTheCallersMemoryManager)
{
    // Made before the switch, so that the test's own allocation is not counted.
    const auto task = New<CTask>();
    CCountingManager memory;
    const CMemoryManagerSwitcher switcher(&memory);
    getQueue(2)->AddTask(task)->Wait();
    EXPECT_EQ(memory.Allocations, 0);
}

} // namespace Testing
