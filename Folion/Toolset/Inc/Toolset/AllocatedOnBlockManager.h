#pragma once

#include <Basalt/Errors.h>
#include <Basalt/MemoryManagers.h>

// A base for a class T whose objects come from the calling thread's current pool for T. An object must be deleted
// while the pool that it came from is current.
template<class T>
class CAllocatedOnBlockManager {
public:
    // The thread's current pool for as long as it lives.
    class CPool {
    public:
        explicit CPool(std::size_t pageSize) : blocks(sizeof(T), pageSize), previous(std::exchange(current, &blocks)) {}
        CPool(const CPool&) = delete;
        CPool& operator=(const CPool&) = delete;
        ~CPool() { current = previous; }

    private:
        Bsl::CBlockManager blocks;
        Bsl::CBlockManager* previous;
    };

    static void* operator new(std::size_t size)
    {
        Bsl::Require(current != nullptr, "this thread has no pool for the object");
        return current->Alloc(size);
    }
    static void operator delete(void* block, std::size_t size) noexcept { current->Free(block, size); }
    static void* operator new[](std::size_t size) { return Bsl::Allocate(size); }
    static void operator delete[](void* block) noexcept { Bsl::Free(block); }

private:
    static inline thread_local Bsl::CBlockManager* current = nullptr;
};
