/*
 * Follows one task handle through its states: queued, running, queued again during a run,
 * cancelled and idle. The pool comes from the fixture and must be set going by start() before a
 * task is added. A CRunningGate keeps a thread inside a task's run until Open, so what is queued
 * behind it holds still while the test looks at it.
 */
#include "PoolFixture.h"

namespace Testing {

using testing::HasSubstr;
using TaskHandle = CPoolFixture;

TEST_F(TaskHandle, EndsInTheStateOfItsRunAndCanBeQueuedAgain)
{
    const struct {
        std::function<bool(ITaskHandle*)> Run;
        TTaskHandleState State;
        const char* Warning;
    } cases[] = {
        {[](ITaskHandle*) -> bool { ThrowInternalError("the task is broken"); }, Cancelled, "the task is broken"},
        {[](ITaskHandle*) -> bool { throw std::bad_alloc(); }, Cancelled, "bad_alloc"},
        {[](ITaskHandle*) { return false; }, Cancelled, ""},
        {[](ITaskHandle* handle) { return handle->GetState() == Running; }, Idle, ""},
    };
    start();
    for (const auto& [run, state, warning] : cases) {
        const auto task = New<CTask>(run);
        // Capturing has to begin before AddTask, because a thread of the pool may write the
        // warning at once.
        testing::internal::CaptureStderr();
        const CPtr<ITaskHandle> handle = pool->AddTask(task);
        EXPECT_EQ(StateAfterWait(handle), state);
        EXPECT_TRUE(pool->RequeueTask(handle));
        EXPECT_EQ(StateAfterWait(handle), state);
        EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr(warning));
        EXPECT_EQ(task->Runs, 2);

        // With no queuing left to withdraw, Cancel asks the task and returns its answer; the state
        // of the last run stays.
        task->OnCancel = [] { return true; };
        EXPECT_TRUE(handle->Cancel());
        EXPECT_EQ(task->Cancels, 1);
        EXPECT_EQ(handle->GetState(), state);
    }
}

TEST_F(TaskHandle, AQueuedTaskIsCancelledWithoutBeingAsked)
{
    start();
    const CRunningGate gate(*pool);
    const auto task = New<CTask>();
    task->OnCancel = []() -> bool { ThrowInternalError("cannot stop"); };
    // Both queuings of the one task exist before the loop begins, each with its own handle.
    for (const CPtr<ITaskHandle>& handle : {pool->AddTask(task), pool->AddTaskAt(task, Never)}) {
        EXPECT_EQ(handle->GetState(), Queued);
        // The waiter is joined at the end of the pass, so the pass ends only if Cancel wakes it.
        const std::jthread waiter([&] { EXPECT_EQ(StateAfterWait(handle), Cancelled); });
        EXPECT_TRUE(handle->Cancel());
        EXPECT_EQ(task->Cancels, 0);

        testing::internal::CaptureStderr();
        // Now nothing is queued, so the task is asked. Its exception goes to stderr and counts as
        // a refusal.
        EXPECT_FALSE(handle->Cancel());
        EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("cannot stop"));
        EXPECT_EQ(task->Cancels.exchange(0), 1);
    }
    gate.Open();
    drain();
    EXPECT_EQ(task->Runs, 0);
}

TEST_F(TaskHandle, QueuedDuringItsRunItRunsOnceMoreAfterwards)
{
    start({.MinThreadsCount = 2, .MaxThreadsCount = 2});
    for (const bool isTimed : {false, true}) {
        const CRunningGate gate(*pool);
        std::jthread waiter([&] { EXPECT_EQ(StateAfterWait(gate.Handle), RunningAndQueued); });
        EXPECT_TRUE(isTimed ? pool->RequeueTaskAt(gate.Handle, 1) : pool->RequeueTask(gate.Handle));
        // Joined before the gate opens: the wait ends although the first run is still going on.
        waiter.join();
        EXPECT_INTERNAL_ERROR(pool->RequeueTask(gate.Handle));
        // To reach this task, the other thread has to get past the running one.
        pool->AddTask(New<CTask>())->Wait();
        EXPECT_EQ(gate.Task->Runs, 1);

        gate.Open();
        EXPECT_TRUE(Eventually([&] { return gate.Handle->GetState() == Idle; }));
        EXPECT_EQ(gate.Task->Runs, 2);
    }
}

TEST_F(TaskHandle, CancellingARunWithdrawsItsNewQueuingAndAsksTheTask)
{
    start();
    const CRunningGate gate(*pool);
    gate.Task->OnCancel = [] { return true; };
    pool->RequeueTask(gate.Handle);
    // The new queuing is withdrawn, which turns RunningAndQueued back into Running, and the run
    // goes on until the gate opens.
    EXPECT_TRUE(gate.Handle->Cancel());
    EXPECT_EQ(gate.Handle->GetState(), Running);
    gate.Open();
    drain();
    EXPECT_EQ(gate.Handle->GetState(), Cancelled);
    EXPECT_EQ(gate.Task->Runs, 1);
}

TEST_F(TaskHandle, MovedToALaterTimeAfterAThreadTookItItDoesNotRunEarly)
{
    start();
    const CRunningGate gate(*pool);
    const auto task = New<CTask>();
    const CPtr<ITaskHandle> handle = pool->AddTask(task);
    // The test plays a second thread of the pool.
    CPtr<CThreadPoolTaskHandle> taken;
    EXPECT_TRUE(pool->GetNextTask(New<CPoolThread>(pool), taken));
    pool->RequeueTaskAt(handle, Never);
    // The handle was moved after it was taken, so this Run must do nothing and leave the new
    // queuing in place.
    taken->Run();
    EXPECT_EQ(task->Runs, 0);
    EXPECT_EQ(handle->GetState(), Queued);
}

TEST_F(TaskHandle, ATasksDestructorMayUseThePool)
{
    struct CTaskWithSuccessor : CTask {
        std::function<void()> AtEnd;

        ~CTaskWithSuccessor() override { AtEnd(); }
    };
    start();
    const auto successor = New<CGate>();
    const CRunningGate gate(*pool);
    auto task = New<CTaskWithSuccessor>();
    task->AtEnd = [&] { pool->AddTask(successor); };
    // The test gives up its reference, so the destructor runs where the pool drops the last one.
    // It calls AddTask, which would block if the pool held its own lock there.
    pool->AddTask(std::move(task));
    gate.Open();
    EXPECT_TRUE(Eventually([&] { return successor->Runs == 1; }));
}

} // namespace Testing
