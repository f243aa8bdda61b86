/*
 * Tests the clock, event pool, condition variable and object list that the thread pool code builds
 * on. Clock readings are supplied by hand, and the threaded tests wait for a state seen under the
 * lock instead of sleeping. Reference counts and raw pointers show who owns an object and whether
 * it is lent again.
 */
#include "ConditionVariableLX.h"
#include "ObjectListLX.h"
#include "TaskSupport.h"
#include "TickCountLX.h"

namespace Testing {

using testing::ElementsAre;

namespace {

// Lives outside the test so that the lambda given to the clock can read it without a capture.
std::uint32_t givenTicks = 0;

struct CLetter : IObject, CObjectListNode<CLetter> {
    const char Letter;

    explicit CLetter(char letter) : Letter(letter) {}
};

// Reads the list in both directions.
std::string lettersOf(const CObjectList<CLetter>& list)
{
    std::string forwards;
    std::string backwards;
    for (const CLetter* element = list.Head(); element != nullptr; element = element->Next()) {
        forwards += element->Letter;
    }
    for (const CLetter* element = list.Tail(); element != nullptr; element = element->Prev()) {
        // Prepending restores the forward order, so the two strings differ if any Prev link
        // disagrees with the Next links.
        backwards = element->Letter + backwards;
    }
    EXPECT_EQ(forwards, backwards);
    EXPECT_EQ(list.Count(), std::ssize(forwards));
    return forwards;
}

} // namespace

TEST(MillisecondClock, CountsTheWrapAroundsOfA32BitSource)
{
    CMillisecondClock clock(nullptr, [] { return givenTicks; });
    // A reading below the one before counts as one wrap and adds 0x100000000: 0xFFFFFFF0 then 0x10
    // gives 0x100000010. An equal or higher reading adds nothing, and the final 0 is the second
    // wrap.
    const std::pair<std::uint32_t, std::uint64_t> readings[] = {{0xFFFFFFF0, 0xFFFFFFF0}, {0x10, 0x100000010},
        {0x10, 0x100000010}, {0xF0000000, 0x1F0000000}, {0, 0x200000000}};
    for (const auto& [ticks, expected] : readings) {
        givenTicks = ticks;
        EXPECT_EQ(clock.GetTicks(), expected);
    }
}

TEST(ManualEventPool, LendsEventsAgainResetAndInTheOrderOfTheirReturn)
{
    CManualEventPool pool;
    auto first = pool.Lease();
    auto second = pool.Lease();
    auto closed = pool.Lease();
    auto shared = first;
    // Raw pointers, so they don't delay the return. The loop below drops first before second, but
    // shared still holds that lease, so second's goes back earlier. The closed one goes back
    // before both and yet must not be lent again.
    const std::vector returned{second.Ptr(), first.Ptr()};
    second->Event().Set();
    EXPECT_INTERNAL_ERROR(closed->Event().Create());
    closed->Event().Close();
    EXPECT_INTERNAL_ERROR(closed->Event().Set());
    for (auto* lease : {&closed, &first, &second, &shared}) {
        *lease = nullptr;
    }

    first = pool.Lease();
    second = pool.Lease();
    EXPECT_EQ(std::vector({first.Ptr(), second.Ptr()}), returned);
    // This is the lease whose event was set above, so it must have been reset in between.
    EXPECT_FALSE(first->Event().Wait(0));
}

TEST(ManualEventPool, ALeaseGivenBackOnceTooOftenIsAnErrorAndStaysLendable)
{
    CManualEventPool pool;
    // The temporary handle gives the lease back at the end of this statement. The pointer stays
    // usable because the pool keeps the lease, now with the count 0.
    CManualEventPool::CLease* const lease = pool.Lease().Ptr();
    EXPECT_INTERNAL_ERROR(lease->Release());
    EXPECT_THAT(ErrorTextOf([&] { lease->Release(); }), testing::HasSubstr("with the count 0,"));

    // The count stayed at 0, so the lease is lent once, and a correct return puts it back.
    auto again = pool.Lease();
    // Had a refused release queued the lease a second time, this call would get the same one as
    // again.
    const auto fresh = pool.Lease();
    EXPECT_EQ(again.Ptr(), lease);
    EXPECT_NE(fresh.Ptr(), lease);
    again = nullptr;
    EXPECT_EQ(pool.Lease().Ptr(), lease);
}

TEST(ConditionVariable, AWaiterThatTimedOutHoldsItsLockAndTakesNoLaterNotification)
{
    CCriticalSection section;
    CConditionVariable condition;
    CCriticalSectionLock lock(section);
    EXPECT_INTERNAL_ERROR(condition.TimedWait(lock, 0));
    // Nobody is waiting, and the notification isn't stored: the next wait still times out.
    condition.NotifyAll();
    const std::uint64_t start = GetTickCount64Compat();
    EXPECT_FALSE(condition.TimedWait(lock, 10));
    EXPECT_GE(GetTickCount64Compat() - start, 10u);
    EXPECT_TRUE(lock.owns_lock());

    const std::jthread notifier([&] {
        // The test holds the lock until its wait has begun, so this notification can't come too
        // early. It must reach the new wait and not the one that timed out.
        const CCriticalSectionLock whileWaiting(section);
        condition.NotifyOne();
    });
    EXPECT_TRUE(condition.TimedWait(lock, InfiniteTimeout));
}

TEST(ConditionVariable, WakesTheOldestWaiterFirst)
{
    CCriticalSection section;
    CConditionVariable condition;
    std::vector<int> waiting;
    std::vector<int> woken;
    // A waiter keeps the lock until it is linked, so whoever sees it under the lock sees it waiting.
    const auto reaches = [&](const std::vector<int>& list, int size) {
        return Eventually([&] {
            const CCriticalSectionLock lock(section);
            return std::ssize(list) == size;
        });
    };
    std::vector<std::jthread> threads;
    for (int i = 0; i < 5; ++i) {
        threads.emplace_back([&, i] {
            CCriticalSectionLock lock(section);
            waiting.push_back(i);
            EXPECT_TRUE(condition.TimedWait(lock, InfiniteTimeout));
            woken.push_back(i);
        });
        // Starting the next thread only now fixes the order of the waiters as 0 to 4.
        EXPECT_TRUE(reaches(waiting, i + 1));
    }
    for (int i = 0; i < 3; ++i) {
        condition.NotifyOne();
        // Waiting for each woken thread keeps the scheduler from changing the order in woken. The
        // last two are woken together, so only their number is checked.
        EXPECT_TRUE(reaches(woken, i + 1));
    }
    EXPECT_THAT(woken, ElementsAre(0, 1, 2));
    condition.NotifyAll();
    EXPECT_TRUE(reaches(woken, 5));
}

TEST(ObjectList, KeepsItsElementsInOrderAndAlive)
{
    const CPtr<CLetter> b = New<CLetter>('b');
    {
        CObjectList<CLetter> list;
        CObjectList<CLetter> other;
        list.AddLast(b);
        list.AddFirst(New<CLetter>('a'));
        list.InsertAfter(b, New<CLetter>('d'));
        // Both go directly after b, so c, inserted later, lands before d.
        list.InsertAfter(b, New<CLetter>('c'));
        // An element can be in only one list at a time, and b is still in the first. It may be
        // added again once it has been removed.
        EXPECT_INTERNAL_ERROR(other.AddLast(b));
        EXPECT_INTERNAL_ERROR(other.AddFirst(nullptr));
        EXPECT_INTERNAL_ERROR(other.InsertAfter(New<CLetter>('x'), New<CLetter>('y')));
        other.AddLast(New<CLetter>('z'));
        other.AppendAll(list);
        EXPECT_EQ(lettersOf(list), "");
        EXPECT_EQ(lettersOf(other), "zabcd");

        EXPECT_EQ(other.Remove(b), b);
        EXPECT_EQ(other.Remove(b), nullptr);
        // The removed tail is d. The list has dropped its reference, so the returned pointer is
        // the sole owner.
        EXPECT_EQ(other.Remove(other.Tail())->RefCount(), 1);
        EXPECT_EQ(lettersOf(other), "zac");
        list.AddLast(b);
        // One reference is the local b, the other the list's, which goes away with the list at the
        // end of the scope.
        EXPECT_EQ(b->RefCount(), 2);
    }
    EXPECT_EQ(b->RefCount(), 1);
}

} // namespace Testing
