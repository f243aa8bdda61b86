/*
 * Takes a pool through its whole life, from refused arguments over ordering, waking, growing and
 * shrinking to draining and cancelling. Tests that depend on exact times give start() a clock
 * reading and then move pool->Now by hand. Gates hold the threads while the queue is filled, and
 * the tasks made by writing() add their letters to the shared order, which thus records the
 * sequence of runs. It is read only after a wait or a drain, since the pool's threads write it.
 */
#include "PoolFixture.h"

namespace Testing {

using testing::HasSubstr;
using ThreadPool = CPoolFixture;

TEST_F(ThreadPool, RefusesWrongArguments)
{
    // Each row has one wrong value. A minimum of 2 is wrong only beside the default maximum; other
    // tests start with 2 and 2.
    for (const CThreadPoolParams& params :
        {CThreadPoolParams{.MinThreadsCount = 0}, {.MinThreadsCount = 2}, {.GrowQueueLength = 0}, {.IdleTimeout = 0}}) {
        EXPECT_INTERNAL_ERROR(New<CThreadPoolImpl>(params, nullptr));
    }
    start();
    CThreadPool holder;
    const CPtr<ITaskHandle> foreign = holder.Create({}, nullptr)->AddTask(New<CTask>());
    // Once its run is over, the handle could be queued again in its own pool, so only its origin
    // is left as the reason for the refusals below.
    foreign->Wait();
    EXPECT_INTERNAL_ERROR(holder.Create({}, nullptr));
    EXPECT_INTERNAL_ERROR(pool->Start());
    EXPECT_INTERNAL_ERROR(pool->AddTask(nullptr));
    EXPECT_INTERNAL_ERROR(pool->AddTaskAt(nullptr, 1));
    EXPECT_INTERNAL_ERROR(pool->RequeueTask(nullptr));
    EXPECT_INTERNAL_ERROR(pool->RequeueTask(foreign));
    EXPECT_INTERNAL_ERROR(pool->RequeueTaskAt(foreign, 1));
    // The new task may be queued, running or finished by now; the time 0 is refused in each case.
    EXPECT_INTERNAL_ERROR(pool->RequeueTaskAt(pool->AddTask(New<CTask>()), 0));
}

TEST_F(ThreadPool, DueTasksGoAheadLatestFirstAndEqualTimesInTheOrderOfQueuing)
{
    start({}, 100);
    const CRunningGate gate(*pool);
    pool->AddTask(writing('x'));
    const CPtr<ITaskHandle> moved = pool->AddTask(writing('d'));
    pool->AddTask(writing('y'));
    pool->AddTaskAt(writing('a'), 120);
    pool->AddTaskAt(writing('e'), 110);
    const CPtr<ITaskHandle> refused = pool->AddTaskAt(writing('b'), 120);
    // The refused call must leave the task where it was, between 'a' and 'c'.
    EXPECT_INTERNAL_ERROR(pool->RequeueTask(refused));
    pool->AddTaskAt(writing('f'), 110);
    pool->AddTaskAt(writing('c'), 120);
    pool->AddTaskAt(writing('g'), std::numeric_limits<std::int64_t>::min());
    // The task gives up its untimed place between 'x' and 'y' and lines up behind 'c', the last
    // one queued for 120.
    pool->RequeueTaskAt(moved, 120);
    const CPtr<ITaskHandle> notDue = pool->AddTaskAt(writing('!'), 121);
    // At 120 the tasks for 120 go first (a, b, c, d), then those for 110 (e, f), then the earliest
    // (g), and the untimed ones follow (x, y, z). The one for 121 is not due and stays out.
    pool->Now = 120;
    gate.Open();
    pool->AddTask(writing('z'))->Wait();
    EXPECT_EQ(order, "abcdefgxyz");
}

TEST_F(ThreadPool, ATaskQueuedForAPastTimeStaysBehindTheOthersOfThatTime)
{
    start({}, 100);
    const CRunningGate first(*pool);
    const auto second = New<CGate>();
    pool->AddTaskAt(second, 30);
    pool->AddTaskAt(writing('a'), 20);
    pool->AddTaskAt(writing('b'), 20);
    pool->AddTaskAt(writing('d'), 10);
    first.Open();
    // The second gate, due at 30, goes ahead of the times 20 and 10. Once it is entered, the pool
    // has already chosen among the due tasks, and 'c' and 'e' come late to times that have others
    // waiting: they must still land behind 'b' and 'd'.
    second->Entered.Wait();
    pool->AddTaskAt(writing('c'), 20);
    pool->AddTaskAt(writing('e'), 10);
    second->Open.Set();
    drain();
    EXPECT_EQ(order, "abcde");
}

TEST_F(ThreadPool, ATimedTaskRunsAtItsTimeWhateverTheOtherThreadsDo)
{
    start({.MinThreadsCount = 2, .MaxThreadsCount = 2});
    pool->AddTaskAt(New<CTask>(), Never);
    const std::int64_t time = pool->GetCurrentTicks() + 10;
    // The task returns true only if its time has come, so the state Idle below proves that it did
    // not run early.
    const CPtr<ITaskHandle> timed =
        pool->AddTaskAt(New<CTask>([&](ITaskHandle*) { return pool->GetCurrentTicks() >= time; }), time);
    // The gate may occupy the very thread that was waiting for the timed task; the other one then
    // has to take over that wait.
    const CRunningGate gate(*pool);
    EXPECT_EQ(StateAfterWait(timed), Idle);
}

TEST_F(ThreadPool, ABurstOfTasksWakesEveryThread)
{
    const CNewThreads threads;
    start({.MinThreadsCount = 4, .MaxThreadsCount = 4});
    for (const bool isTimed : {false, true}) {
        // A gate does not leave its run until it is opened, so four runs begun together need four
        // threads.
        const CPtr<CGate> gates[] = {New<CGate>(), New<CGate>(), New<CGate>(), New<CGate>()};
        EXPECT_TRUE(threads.FallAsleep());
        // The time lies a little ahead, so that the whole burst is queued before it falls due.
        const std::int64_t time = pool->GetCurrentTicks() + 5;
        for (const CPtr<CGate>& gate : gates) {
            isTimed ? pool->AddTaskAt(gate, time) : pool->AddTask(gate);
        }
        EXPECT_TRUE(Eventually([&] { return std::ranges::all_of(gates, [](auto& gate) { return gate->Runs == 1; }); }));
        for (const CPtr<CGate>& gate : gates) {
            gate->Open.Set();
        }
    }
}

TEST_F(ThreadPool, GrowsWhileTheQueueStaysLongAndShrinksWhenIdle)
{
    const CNewThreads threads;
    start({.MinThreadsCount = 1, .MaxThreadsCount = 3, .GrowQueueLength = 3, .GrowDelay = 10, .IdleTimeout = 2}, 100);
    const CRunningGate first(*pool);
    std::vector<CPtr<CGate>> gates;
    // The queue is short for the last time at 200.
    const std::pair<int, int> timesAndThreads[] = {
        {150, 1}, {200, 1}, {205, 1}, {210, 1}, {210, 1}, {211, 2}, {211, 3}, {300, 3}};
    // The gate holds the only thread, so the queue reaches the length 3 at 205. At 210 just 10
    // ticks have passed since 200, which is not yet more than GrowDelay; at 211 each added task
    // brings one thread, and at 300 the maximum of 3 holds.
    for (const auto& [time, count] : timesAndThreads) {
        pool->Now = time;
        pool->AddTask(gates.emplace_back(New<CGate>()));
        EXPECT_EQ(pool->GetThreadsCount(), count) << "task " << gates.size();
    }
    // The two added threads take the two oldest gates while the first thread is still held, so
    // this one is entered.
    gates[1]->Entered.Wait();

    first.Open();
    for (const CPtr<CGate>& gate : gates) {
        gate->Open.Set();
    }
    EXPECT_TRUE(threads.SettleAt(1));
    // The last thread wakes, finds nothing and asks again, as often as the time-out passes.
    const int readings = pool->ClockReadings;
    EXPECT_TRUE(Eventually([&] { return pool->ClockReadings > readings + 2; }));
    EXPECT_EQ(StateAfterWait(pool->AddTask(New<CTask>())), Idle);
    EXPECT_EQ(pool->GetThreadsCount(), 1);
}

TEST_F(ThreadPool, DrainingRunsWhatIsQueuedAndRefusesMore)
{
    // This pool is not started yet, and until Start it answers a new task with null instead of an
    // error.
    pool = New<CTestPool>(CThreadPoolParams{}, nullptr);
    EXPECT_EQ(pool->AddTask(writing('!')), nullptr);
    pool->Start();
    const CRunningGate gate(*pool);
    const std::int64_t time = pool->GetCurrentTicks() + 10;
    pool->AddTask(writing('a'));
    pool->AddTaskAt(writing('b'), time);
    pool->RequestStop();
    EXPECT_EQ(pool->AddTask(writing('!')), nullptr);
    EXPECT_EQ(pool->AddTaskAt(writing('!'), 1), nullptr);
    EXPECT_FALSE(pool->RequeueTask(gate.Handle));
    EXPECT_FALSE(pool->RequeueTaskAt(gate.Handle, 1));

    gate.Open();
    EXPECT_TRUE(pool->WaitForStop());
    // The clock may reach the time of 'b' before the gate opens, and then 'b' goes ahead of 'a';
    // either order is right.
    EXPECT_THAT(order, testing::UnorderedElementsAre('a', 'b'));
    EXPECT_GE(pool->GetCurrentTicks(), time);
    EXPECT_EQ(pool->GetState(), TThreadPoolState::Stopped);
}

TEST_F(ThreadPool, DrainingEndsWhenTheLastTimedTaskIsCancelled)
{
    const CNewThreads threads;
    start({.MinThreadsCount = 3, .MaxThreadsCount = 3});
    const CPtr<ITaskHandle> last = pool->AddTaskAt(New<CTask>(), Never);
    pool->RequestStop();
    // The threads may not end yet, since a task is still queued, but they must sleep rather than
    // spin.
    EXPECT_TRUE(threads.FallAsleep());
    // This empties the queue of a stopping pool, so it has to wake all three threads for them to
    // end.
    EXPECT_TRUE(last->Cancel());
    EXPECT_TRUE(threads.SettleAt(0));
}

TEST_F(ThreadPool, CancellingDropsWhatIsQueuedAndAsksEachRunningTaskOnce)
{
    start({.MinThreadsCount = 2, .MaxThreadsCount = 2});
    const CRunningGate gates[] = {CRunningGate(*pool), CRunningGate(*pool)};
    pool->RequeueTask(gates[1].Handle);
    const auto task = New<CTask>();
    const CPtr<ITaskHandle> queued[] = {pool->AddTask(task), pool->AddTaskAt(task, 1), pool->AddTaskAt(task, Never)};

    // The test opens no gate, so WaitForStop can return only if the cancelling reaches both
    // running tasks and ends their runs.
    pool->CancelAll();
    EXPECT_EQ(pool->AddTask(task), nullptr);
    EXPECT_TRUE(pool->WaitForStop());
    for (const CPtr<ITaskHandle>& handle : queued) {
        EXPECT_EQ(StateAfterWait(handle), Cancelled);
    }
    // Neither count can be negative, so a sum of 0 means that the task was neither run nor asked.
    EXPECT_EQ(task->Runs + task->Cancels, 0);
    for (const CRunningGate& gate : gates) {
        EXPECT_EQ(gate.Handle->GetState(), Cancelled);
        EXPECT_EQ(gate.Task->Runs, 1);
        EXPECT_EQ(gate.Task->Cancels, 1);
    }
}

TEST_F(ThreadPool, TheListenerHearsOfEachThreadAndCannotHarmIt)
{
    struct CListener : IThreadPoolListener {
        std::string& Log;

        explicit CListener(std::string& log) : Log(log) {}
        // The argument adds to the log before the exception is made, so the message shows the log
        // up to and including this call.
        void OnThreadStart() override { ThrowInternalError("after {}", {Log += '('}); }
        void OnThreadExit() override { ThrowInternalError("after {}", {Log += ')'}); }
    } listener(order);
    testing::internal::CaptureStderr();
    start({}, 0, &listener);
    pool->AddTask(writing('a'));
    // The exit message is written as the thread ends, so the pool is drained before the captured
    // text is read.
    drain();
    EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("after (a)"));
}

TEST_F(ThreadPool, AThreadThatCannotBeStartedLeavesThePoolInOrder)
{
    start({.MaxThreadsCount = 2, .GrowDelay = 0}, 100);
    const CRunningGate gate(*pool);
    const auto failed = New<CThreadPoolImpl>(CThreadPoolParams{}, nullptr);
    // The clock moves past the delay of 0, so the next added task makes the pool try to start a
    // second thread.
    pool->Now = 101;
    {
        const CThreadsRefused refused;
        // The error reaches the caller, but the task stays queued: the thread that exists runs it
        // after the gate opens.
        EXPECT_ERROR("ERR_CANNOT_START_THREAD", pool->AddTask(writing('a')));
        EXPECT_ERROR("ERR_CANNOT_START_THREAD", failed->Start());
    }
    EXPECT_EQ(failed->GetState(), TThreadPoolState::Stopped);
    // The failed start must leave no reference behind, or the pool would never be destroyed.
    EXPECT_EQ(failed->RefCount(), 1);
    EXPECT_EQ(pool->GetThreadsCount(), 1);
    gate.Open();
    drain();
    EXPECT_EQ(order, "a");
}

} // namespace Testing
