/*
 * Sends each allocation to the memory manager that is current on the calling thread, or to the
 * global operator new when there is none. Allocate writes the manager and the full size into a
 * header before the block, so Free gives the block back to its origin, whichever manager is
 * current by then. The current manager is a thread-local pointer, which CMemoryManagerSwitcher
 * replaces for a scope. Of the two managers, CHeapManager serves mixed sizes from pools under a
 * mutex, while CBlockManager keeps a free list without a lock of its own.
 */
#include "CurrentManager.h"

#include <Basalt/Errors.h>
#include <Basalt/MemoryManagers.h>

#include <algorithm>

namespace Bsl {

namespace {

// Stands before every block, so that the block finds its way back.
struct alignas(std::max_align_t) CBlockHeader {
    IMemoryManager* Manager;
    std::size_t Size;
};

thread_local IMemoryManager* currentManager = nullptr;

} // namespace

IMemoryManager::~IMemoryManager() = default;

void* Allocate(std::size_t size)
{
    // Checked before the header is added, so that the sum cannot wrap around to a small number.
    if (size > PTRDIFF_MAX - sizeof(CBlockHeader)) {
        throw std::bad_alloc();
    }
    size += sizeof(CBlockHeader);
    IMemoryManager* manager = currentManager;
    void* memory = manager == nullptr ? ::operator new(size) : manager->Alloc(size);
    // The size stored includes the header, since that is what the manager handed out and gets
    // back. Stepping over the header keeps the alignment, as the header is itself aligned to
    // max_align_t.
    return new (memory) CBlockHeader{manager, size} + 1;
}

void Free(void* block) noexcept
{
    if (block == nullptr) {
        return;
    }
    CBlockHeader* header = static_cast<CBlockHeader*>(block) - 1;
    if (header->Manager == nullptr) {
        ::operator delete(header);
    } else {
        header->Manager->Free(header, header->Size);
    }
}

IMemoryManager* ExchangeCurrentManager(IMemoryManager* manager) noexcept
{
    return std::exchange(currentManager, manager);
}

CMemoryManagerSwitcher::CMemoryManagerSwitcher(IMemoryManager* manager) noexcept :
    previous(ExchangeCurrentManager(manager))
{}

CMemoryManagerSwitcher::~CMemoryManagerSwitcher()
{
    currentManager = previous;
}

IMemoryManager* CMemoryManagerSwitcher::CurrentManager() noexcept
{
    return currentManager;
}

void CHeapManager::Create(std::size_t)
{
    const std::lock_guard lock(mutex);
    Require(!heap, "the heap exists already");
    heap.emplace(std::pmr::new_delete_resource());
}

void CHeapManager::Destroy(bool mayHoldBlocks)
{
    const std::lock_guard lock(mutex);
    Require(mayHoldBlocks || blocksInUse == 0, "{} blocks of the heap are still in use", blocksInUse);
    heap.reset();
    blocksInUse = 0;
}

namespace {

// The pools cut their chunks into blocks of the size asked for, so a size that is not a multiple of the alignment
// would leave every other block misaligned.
std::size_t alignedSize(std::size_t size)
{
    constexpr std::size_t alignment = alignof(std::max_align_t);
    // With an alignment of 16, 40 bytes become 55 / 16 * 16 = 48, and 48 stay 48. Free must round
    // in the same way, because the pools find a block's pool by its size.
    return (size + alignment - 1) / alignment * alignment;
}

} // namespace

void* CHeapManager::Alloc(std::size_t size)
{
    const std::lock_guard lock(mutex);
    Require(heap.has_value(), "the heap has not been created");
    void* block = heap->allocate(alignedSize(size));
    ++blocksInUse;
    return block;
}

void CHeapManager::Free(void* block, std::size_t size) noexcept
{
    const std::lock_guard lock(mutex);
    // After Destroy(true) blocks may still come back; their memory went with the pools, so nothing
    // is left to do.
    if (heap) {
        heap->deallocate(block, alignedSize(size));
        --blocksInUse;
    }
}

// A free block stores the link to the next one in its own bytes, so it must have room for a
// CFreeBlock.
CBlockManager::CBlockManager(std::size_t blockSize, std::size_t pageSize) :
    blockSize(std::max(blockSize, sizeof(CFreeBlock))), pages(pageSize)
{}

void* CBlockManager::Alloc(std::size_t size)
{
    Require(size <= blockSize, "{} bytes do not fit a block of {}", size, blockSize);
    // The block freed last goes out first. Every block has blockSize bytes however few were asked
    // for, so a freed one fits any later request.
    return freeBlocks == nullptr ? pages.Alloc(blockSize) : std::exchange(freeBlocks, freeBlocks->Next);
}

void CBlockManager::Free(void* block, std::size_t) noexcept
{
    freeBlocks = new (block) CFreeBlock{freeBlocks};
}

} // namespace Bsl
