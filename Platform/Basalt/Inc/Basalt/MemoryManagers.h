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
