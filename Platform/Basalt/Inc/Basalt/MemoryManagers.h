#pragma once

#include <Basalt/Memory.h>

#include <memory_resource>
#include <mutex>
#include <optional>

namespace Bsl {

// A private heap for any number of threads. It serves blocks between Create and Destroy.
class BSL_EXPORT CHeapManager : public IMemoryManager {
public:
    // The size is a hint that this heap has no use for: it grows as needed.
    void Create(std::size_t initialSize);
    // Gives all memory back at once. Blocks still in use are an internal error unless mayHoldBlocks is set.
    void Destroy(bool mayHoldBlocks);

    void* Alloc(std::size_t size) override;
    void Free(void* block, std::size_t size) noexcept override;

private:
    std::mutex mutex;
    std::optional<std::pmr::unsynchronized_pool_resource> heap;
    std::size_t blocksInUse = 0;
};

// A private heap for one thread that may grow to hundreds of megabytes. Small blocks come from pools, whose chunks
// are cut in turn from slabs that double in size; slabs of 2 MB and more, and large blocks of that size, are aligned
// so that the kernel can map them in pages of 2 MB: a heap well beyond the caches then costs a few hundred page
// faults and misses of the address translation instead of tens of thousands. All of it comes from the global
// operator new and goes back there, at the latest when the heap is destroyed, blocks still held included.
class BSL_EXPORT CGrowingHeapManager : public IMemoryManager {
public:
    CGrowingHeapManager();
    CGrowingHeapManager(const CGrowingHeapManager&) = delete;
    CGrowingHeapManager& operator=(const CGrowingHeapManager&) = delete;
    ~CGrowingHeapManager() override;

    void* Alloc(std::size_t size) override;
    void Free(void* block, std::size_t size) noexcept override;

private:
    // Hands out the pools' chunks, which the pools give back only all at once.
    class CSlabs : public std::pmr::memory_resource {
    public:
        ~CSlabs() override;

    private:
        struct CSlab {
            CSlab* Previous;
            std::size_t Size;
        };

        CSlab* last = nullptr;
        std::byte* free = nullptr;
        std::byte* end = nullptr;
        std::size_t nextSize = 64 * 1024;

        void* do_allocate(std::size_t size, std::size_t alignment) override;
        void do_deallocate(void*, std::size_t, std::size_t) noexcept override {}
        bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }
    };

    // Blocks beyond the pools' largest, each on its own, linked so that the heap can give back those still held.
    struct alignas(std::max_align_t) CLargeBlock {
        CLargeBlock* Previous;
        CLargeBlock* Next;
        std::size_t Size;
    };

    CSlabs slabs;
    std::pmr::unsynchronized_pool_resource pools;
    CLargeBlock* largeBlocks = nullptr;
};

// An arena for one thread: allocation moves a pointer, and memory comes back only all at once.
class BSL_EXPORT CStackManager : public IMemoryManager {
public:
    explicit CStackManager(std::size_t pageSize) : arena(pageSize, std::pmr::new_delete_resource()) {}

    // Nothing that was allocated may be used or freed afterwards.
    void ResetWithoutDump() { arena.release(); }

    void* Alloc(std::size_t size) override { return arena.allocate(size); }
    void Free(void*, std::size_t) noexcept override {}

private:
    std::pmr::monotonic_buffer_resource arena;
};

// A pool of blocks of one size for one thread. Freed blocks are handed out again; the pages go with the pool.
class BSL_EXPORT CBlockManager : public IMemoryManager {
public:
    CBlockManager(std::size_t blockSize, std::size_t pageSize);

    // A size above the block size is an internal error.
    void* Alloc(std::size_t size) override;
    void Free(void* block, std::size_t size) noexcept override;

private:
    struct CFreeBlock {
        CFreeBlock* Next;
    };

    std::size_t blockSize;
    CStackManager pages;
    CFreeBlock* freeBlocks = nullptr;
};

} // namespace Bsl
