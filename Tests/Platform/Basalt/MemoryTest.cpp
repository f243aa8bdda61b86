#include "TestSupport.h"

#include <Basalt/MemoryManagers.h>
#include <Basalt/ThreadLocal.h>

#include <latch>
#include <thread>

namespace Testing {

TEST(Memory, BlocksGoBackToTheManagerTheyCameFrom)
{
    struct CThing : virtual IObject {
        CArray<int> Numbers{1, 2, 3};
    };
    CCountingManager manager;
    CPtr<CThing> outside = New<CThing>();
    CPtr<CThing> inside;
    {
        const CMemoryManagerSwitcher switcher(&manager);
        inside = New<CThing>();
        outside = nullptr;
        std::thread([] { EXPECT_EQ(CMemoryManagerSwitcher::CurrentManager(), nullptr); }).join();
    }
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
    for (IMemoryManager* manager : std::initializer_list<IMemoryManager*>{&heap, &stack, &blocks}) {
        const CMemoryManagerSwitcher switcher(manager);
        CMap<int, CUnicodeString> map;
        for (int i = 0; i < 100; ++i) {
            map.Set(i, CUnicodeString(L"number ") + UnicodeStr(i));
        }
        EXPECT_EQ(map.Get(42), L"number 42");
    }

    for (IMemoryManager* manager : std::initializer_list<IMemoryManager*>{&heap, &stack, &blocks}) {
        const CMemoryManagerSwitcher switcher(manager);
        // Held at once, so that blocks stand side by side.
        std::vector<void*> held;
        for (std::size_t size = 1; size < 100; ++size) {
            held.push_back(Allocate(size));
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(held.back()) % alignof(std::max_align_t), 0u) << size;
        }
        std::ranges::for_each(held, [](void* allocated) { Free(allocated); });
    }

    void* block = blocks.Alloc(10);
    blocks.Free(block, 10);
    EXPECT_EQ(blocks.Alloc(10), block);
    EXPECT_INTERNAL_ERROR(blocks.Alloc(8193));

    heap.Alloc(10);
    EXPECT_INTERNAL_ERROR(heap.Destroy(false));
    heap.Destroy(true);
    EXPECT_INTERNAL_ERROR(heap.Alloc(10));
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
    isSet.wait();
    EXPECT_EQ(witness.use_count(), 2);
    local.reset();
    EXPECT_EQ(witness.use_count(), 1);
    mayEnd.count_down();
    survivor.join();
}

} // namespace Testing
