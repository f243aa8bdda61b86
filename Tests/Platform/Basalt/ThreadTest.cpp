/*
 * Checks that events release all their waiters and that a thread reports its exit code only once
 * its thread-local values are gone. Events hold the threads at known points, and scopes of
 * std::jthread join the waiters before the next check.
 */
#include "FloatingPointModes.h"
#include "ThreadSupport.h"

#include <Basalt/Thread.h>
#include <Basalt/ThreadLocal.h>

#include <cfenv>

namespace Testing {

TEST(Event, StaysSetForEveryWaiterUntilItIsReset)
{
    CEvent event;
    const std::uint64_t start = GetTickCount64();
    EXPECT_FALSE(event.Wait(5));
    EXPECT_GE(GetTickCount64() - start, 5u);
    {
        const std::jthread first([&] { EXPECT_TRUE(event.Wait()); });
        // The greatest finite timeout must wait like a long one and not overflow into a time
        // already past.
        const std::jthread second([&] { EXPECT_TRUE(event.Wait(InfiniteTimeout - 1)); });
        event.Set();
    }
    // Two waiters have passed and the event is still set, so a wait does not consume it.
    EXPECT_TRUE(event.Wait(0));
    event.Reset();
    EXPECT_FALSE(event.Wait(0));
}

TEST(Thread, EveryWaiterGetsTheExitCodeAfterTheThreadsValuesAreGone)
{
    struct CShared {
        CEvent MayEnd;
        std::shared_ptr<int> Token = std::make_shared<int>();
        CThreadLocal<std::shared_ptr<int>> Local;
    } shared;
    CThread<CShared*> thread([](CShared*& own) {
        // Raises the token's count to 2 until the thread's values are destroyed.
        own->Local.GetOrCreate() = own->Token;
        own->MayEnd.Wait();
        return 7;
    });
    EXPECT_INTERNAL_ERROR(thread.WaitForReturn());
    thread.Start(&shared);
    EXPECT_INTERNAL_ERROR(thread.Start(&shared));
    // The thread is held by MayEnd, so this short wait has to run out.
    EXPECT_EQ(thread.WaitForReturn(1), std::nullopt);

    const auto expectEnd = [&] {
        EXPECT_EQ(thread.WaitForReturn(), 7);
        EXPECT_EQ(shared.Token.use_count(), 1);
    };
    // Both waiters are declared last and so joined first, while thread and shared still exist.
    const std::jthread first(expectEnd);
    const std::jthread second(expectEnd);
    shared.MayEnd.Set();
}

TEST(Thread, RoundsToNearestAndCannotWaitForItself)
{
    CThread<CThreadBase*> thread([](CThreadBase*& self) {
        EXPECT_INTERNAL_ERROR(self->WaitForReturn());
        return std::fegetround();
    });
    {
        // Under POSIX a new thread inherits the floating-point environment of its creator, so it
        // has to set rounding to nearest itself.
        const CFloatingPointModeScope upward({"upward", 0, FE_UPWARD});
        thread.Start(&thread);
    }
    EXPECT_EQ(thread.WaitForReturn(), FE_TONEAREST);
}

} // namespace Testing
