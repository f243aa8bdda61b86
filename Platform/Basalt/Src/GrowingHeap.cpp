#include <Basalt/MemoryManagers.h>

#include <algorithm>
#include <utility>

#include <sys/mman.h>

namespace Bsl {

namespace {

constexpr std::size_t largePage = 2 * 1024 * 1024;
constexpr std::size_t largestSlab = 16 * 1024 * 1024;

// The pools serve sizes up to this; beyond it, a block is a large block of its own.
constexpr std::size_t largestPoolBlock = 4096;
// Small chunks keep each pool's unused tail small: within a large page, untouched memory is mapped all the same.
constexpr std::size_t blocksPerChunk = 256;

std::size_t roundedUp(std::size_t size, std::size_t alignment)
{
    return (size + alignment - 1) / alignment * alignment;
}

// Memory of at least a large page is aligned to one and advised to be mapped in such pages: the advice is all, the
// kernel may ignore it. A smaller size is plain memory of the global operator new.
void* takeMemory(std::size_t size)
{
    if (size < largePage) {
        return ::operator new(size);
    }
    void* memory = ::operator new(size, std::align_val_t(largePage));
    static_cast<void>(::madvise(memory, size, MADV_HUGEPAGE));
    return memory;
}

// The unsized forms of delete: clang declares the sized ones only where sized deallocation is switched on.
void giveMemory(void* memory, std::size_t size) noexcept
{
    if (size < largePage) {
        ::operator delete(memory);
    } else {
        ::operator delete(memory, std::align_val_t(largePage));
    }
}

// The size to take for a need: a large page or more is taken in whole large pages.
std::size_t sizeToTake(std::size_t size)
{
    return size < largePage ? size : roundedUp(size, largePage);
}

} // namespace

CGrowingHeapManager::CSlabs::~CSlabs()
{
    while (last != nullptr) {
        CSlab* slab = std::exchange(last, last->Previous);
        giveMemory(slab, slab->Size);
    }
}

void* CGrowingHeapManager::CSlabs::do_allocate(std::size_t size, std::size_t alignment)
{
    auto* start = reinterpret_cast<std::byte*>(roundedUp(reinterpret_cast<std::uintptr_t>(free), alignment));
    if (free == nullptr || start + size > end) {
        const std::size_t slabSize = sizeToTake(std::max(nextSize, sizeof(CSlab) + alignment + size));
        nextSize = std::min(2 * nextSize, largestSlab);
        last = ::new (takeMemory(slabSize)) CSlab{last, slabSize};
        free = reinterpret_cast<std::byte*>(last + 1);
        end = reinterpret_cast<std::byte*>(last) + slabSize;
        start = reinterpret_cast<std::byte*>(roundedUp(reinterpret_cast<std::uintptr_t>(free), alignment));
    }
    free = start + size;
    return start;
}

CGrowingHeapManager::CGrowingHeapManager() : pools(std::pmr::pool_options{blocksPerChunk, largestPoolBlock}, &slabs) {}

CGrowingHeapManager::~CGrowingHeapManager()
{
    pools.release();
    while (largeBlocks != nullptr) {
        CLargeBlock* block = std::exchange(largeBlocks, largeBlocks->Next);
        giveMemory(block, block->Size);
    }
}

namespace {

// The pools cut their chunks into blocks of the size asked for, so a size that is not a multiple of the alignment
// would leave every other block misaligned.
std::size_t alignedSize(std::size_t size)
{
    return roundedUp(size, alignof(std::max_align_t));
}

} // namespace

void* CGrowingHeapManager::Alloc(std::size_t size)
{
    if (size <= largestPoolBlock) {
        return pools.allocate(alignedSize(size));
    }
    const std::size_t taken = sizeToTake(sizeof(CLargeBlock) + size);
    auto* block = ::new (takeMemory(taken)) CLargeBlock{nullptr, largeBlocks, taken};
    if (largeBlocks != nullptr) {
        largeBlocks->Previous = block;
    }
    largeBlocks = block;
    return block + 1;
}

void CGrowingHeapManager::Free(void* memory, std::size_t size) noexcept
{
    if (size <= largestPoolBlock) {
        pools.deallocate(memory, alignedSize(size));
        return;
    }
    CLargeBlock* block = static_cast<CLargeBlock*>(memory) - 1;
    (block->Previous != nullptr ? block->Previous->Next : largeBlocks) = block->Next;
    if (block->Next != nullptr) {
        block->Next->Previous = block->Previous;
    }
    giveMemory(block, block->Size);
}

} // namespace Bsl
