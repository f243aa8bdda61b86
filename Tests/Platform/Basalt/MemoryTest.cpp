/*
 * Checks that memory returns to the manager it came from and that a thread's value dies with its
 * thread or with its slot. A CMemoryManagerSwitcher makes a manager current until its scope ends;
 * the tests then look at block counts, addresses or the bytes malloc reports as used. The
 * thread-local test follows the use count of a shared pointer to see when a thread's copy is gone.
 */
#include "TestSupport.h"

#include <Basalt/MemoryManagers.h>
#include <Basalt/ThreadLocal.h>

#include <latch>
#include <thread>

#include <malloc.h>

namespace Testing {

TEST(Memory, BlocksGoBackToTheManagerTheyCameFrom)
{
    struct CThing : virtual IObject {
        CArray<int> Numbers{1, 2, 3};
    };
    // Declared before the pointers and so destroyed after them, since a block still held must find
    // its manager alive.
    CCountingManager manager;
    CPtr<CThing> outside = New<CThing>();
    CPtr<CThing> inside;
    {
        const CMemoryManagerSwitcher switcher(&manager);
        inside = New<CThing>();
        // This object was made before the switch, so freeing it here must not change the count of
        // the current manager.
        outside = nullptr;
        // A switch holds for its own thread alone: a new thread starts without a current manager.
        std::thread([] { EXPECT_EQ(CMemoryManagerSwitcher::CurrentManager(), nullptr); }).join();
    }
    // One block is the object, the other the buffer of Numbers.
    EXPECT_EQ(manager.BlocksInUse, 2);
    inside = nullptr;
    EXPECT_EQ(manager.BlocksInUse, 0);
    EXPECT_INTERNAL_ERROR(inside->Numbers);
}

TEST(Memory, AnErrorOutlivesTheManagerThatWasCurrent)
{
    CCountingManager manager;
    try {
        const CMemoryManagerSwitcher switcher(&manager);
        FromBytes<int>("");
        FAIL();
    } catch (const CCheckError& error) {
        // Unwinding has already ended the switcher while the error is still alive, so a count of
        // zero shows that its parameters hold no block of this manager.
        EXPECT_EQ(manager.BlocksInUse, 0);
        EXPECT_EQ(error.Params()[0], L"memory");
    }
}

TEST(Memory, TheManagersServeContainers)
{
    CHeapManager heap;
    heap.Create(0);
    CStackManager stack(256);
    CBlockManager blocks(8192, 16384);
    CGrowingHeapManager growing;
    for (IMemoryManager* manager : std::initializer_list<IMemoryManager*>{&heap, &stack, &blocks, &growing}) {
        const CMemoryManagerSwitcher switcher(manager);
        CMap<int, CUnicodeString> map;
        for (int i = 0; i < 100; ++i) {
            map.Set(i, CUnicodeString(L"number ") + UnicodeStr(i));
        }
        EXPECT_EQ(map.Get(42), L"number 42");
    }

    for (IMemoryManager* manager : std::initializer_list<IMemoryManager*>{&heap, &stack, &blocks, &growing}) {
        const CMemoryManagerSwitcher switcher(manager);
        // Held at once, so that blocks stand side by side.
        std::vector<void*> held;
        for (std::size_t size = 1; size < 100; ++size) {
            held.push_back(Allocate(size));
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(held.back()) % alignof(std::max_align_t), 0u) << size;
        }
        // Freed in the order of allocation, so the stack manager too gets its oldest block back
        // first.
        std::ranges::for_each(held, [](void* allocated) { Free(allocated); });
    }

    void* block = blocks.Alloc(10);
    blocks.Free(block, 10);
    EXPECT_EQ(blocks.Alloc(10), block);
    EXPECT_INTERNAL_ERROR(blocks.Alloc(8193));

    heap.Alloc(10);
    // The block from the line above is still held, which Destroy(false) refuses and Destroy(true)
    // accepts.
    EXPECT_INTERNAL_ERROR(heap.Destroy(false));
    heap.Destroy(true);
    EXPECT_INTERNAL_ERROR(heap.Alloc(10));
}

// Small blocks from the pools, large ones on their own, some of them in large pages: each is aligned and holds its
// bytes, freed blocks are served again, and the heap gives back at its end what is still held.
TEST(Memory, TheGrowingHeapGivesEverythingBack)
{
    // Blocks that malloc maps on their own are counted in hblkhd and not in uordblks, hence the
    // sum.
    const auto bytesInUse = [] { return mallinfo2().uordblks + mallinfo2().hblkhd; };
    const std::size_t before = bytesInUse();
    {
        CGrowingHeapManager heap;
        const std::size_t sizes[] = {1, 100, 4096, 4097, 70000, 2 * 1024 * 1024 - 8, 5 * 1024 * 1024};
        std::vector<std::pair<unsigned char*, std::size_t>> held;
        for (int round = 0; round < 8; ++round) {
            for (const std::size_t size : sizes) {
                auto* block = static_cast<unsigned char*>(heap.Alloc(size));
                EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % alignof(std::max_align_t), 0u) << size;
                std::fill_n(block, size, static_cast<unsigned char>(round));
                held.emplace_back(block, size);
            }
        }
        for (std::size_t index = 0; index < held.size(); ++index) {
            const auto [block, size] = held[index];
            // The 7 sizes repeat in each round, so index / 7 is the byte written: index 15 is the
            // 100-byte block of round 2. All blocks were filled before this loop, so an overlap
            // would show the byte of another round.
            EXPECT_EQ(block[0], index / std::size(sizes));
            EXPECT_EQ(block[size - 1], index / std::size(sizes));
            // Every other block goes back now; the rest stays held to the end.
            if (index % 2 == 0) {
                heap.Free(block, size);
            }
        }
        void* again = heap.Alloc(100);
        heap.Free(again, 100);
        EXPECT_EQ(heap.Alloc(100), again);
    }
    // Half of the blocks were still held when the heap ended, four of 5 MiB among them, so a leak
    // of one such block would far exceed the slack.
    EXPECT_LT(bytesInUse(), before + 64 * 1024);
}

TEST(ThreadLocal, AValueGoesWithItsThreadOrWithTheSlot)
{
    const auto witness = std::make_shared<int>();
    auto local = std::make_unique<CThreadLocal<std::shared_ptr<int>>>();
    std::thread([&] { local->GetOrCreate() = witness; }).join();
    EXPECT_EQ(witness.use_count(), 1);
    EXPECT_EQ(local->Get(), nullptr);

    std::latch isSet(1);
    std::latch mayEnd(1);
    std::thread survivor([&] {
        local->GetOrCreate() = witness;
        isSet.count_down();
        mayEnd.wait();
    });
    // The latch orders the assignment in the other thread before the count is read here.
    isSet.wait();
    EXPECT_EQ(witness.use_count(), 2);
    // The slot goes while the thread still runs, and must take that thread's value with it; the
    // thread later ends without a slot to clean up.
    local.reset();
    EXPECT_EQ(witness.use_count(), 1);
    mayEnd.count_down();
    survivor.join();
}

} // namespace Testing
