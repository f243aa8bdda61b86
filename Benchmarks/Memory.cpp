/*
 * Replaces the global operator new and delete with versions that use malloc and free and, while a
 * CHeapCounting object lives, count the blocks. The forms of new go through allocate and those of
 * delete through release, so both sides update the same atomic counters. The constructor zeroes
 * the counters before it turns the counting on, Use reads them, and the destructor turns it off.
 */
#include "Memory.h"

#include <atomic>
#include <cstdlib>
#include <new>

#include <malloc.h>

namespace {

std::atomic<bool> isCounting = false;
std::atomic<long> allocationsCount = 0;
std::atomic<std::int64_t> bytesHeld = 0;
std::atomic<std::int64_t> peakBytes = 0;

// The usable size stands for the block's size on both sides, so that blocks freed without a size balance.
void countAllocation(void* memory)
{
    if (!isCounting.load(std::memory_order_relaxed)) {
        return;
    }
    allocationsCount.fetch_add(1, std::memory_order_relaxed);
    const auto size = static_cast<std::int64_t>(malloc_usable_size(memory));
    const std::int64_t held = bytesHeld.fetch_add(size, std::memory_order_relaxed) + size;
    // A failed exchange reloads peak, so the loop ends once this value is stored or another thread
    // has stored one at least as high.
    for (std::int64_t peak = peakBytes.load(std::memory_order_relaxed);
         held > peak && !peakBytes.compare_exchange_weak(peak, held, std::memory_order_relaxed);) {
    }
}

void countFree(void* memory)
{
    if (memory != nullptr && isCounting.load(std::memory_order_relaxed)) {
        // Blocks allocated before the counting started are subtracted too, so the sum can go below
        // zero, while the peak never does.
        bytesHeld.fetch_sub(static_cast<std::int64_t>(malloc_usable_size(memory)), std::memory_order_relaxed);
    }
}

void* allocate(std::size_t size, std::size_t alignment)
{
    size = size == 0 ? 1 : size;
    // aligned_alloc gets a multiple of the alignment: 100 bytes at 64 become 128. Plain new passes
    // 0 and goes to malloc.
    void* memory = alignment <= alignof(std::max_align_t)
        ? std::malloc(size)
        : std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
    if (memory == nullptr) {
        throw std::bad_alloc();
    }
    countAllocation(memory);
    return memory;
}

void release(void* memory) noexcept
{
    // Must precede the free, since the usable size can be read only from a live block.
    countFree(memory);
    std::free(memory);
}

} // namespace

// The other forms, nothrow and arrays, come to these.
void* operator new(std::size_t size)
{
    return allocate(size, 0);
}

void* operator new(std::size_t size, std::align_val_t alignment)
{
    return allocate(size, static_cast<std::size_t>(alignment));
}

void operator delete(void* memory) noexcept
{
    release(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
    release(memory);
}

void operator delete(void* memory, std::align_val_t) noexcept
{
    release(memory);
}

void operator delete(void* memory, std::size_t, std::align_val_t) noexcept
{
    release(memory);
}

namespace Benchmarks {

CHeapCounting::CHeapCounting()
{
    allocationsCount = 0;
    bytesHeld = 0;
    peakBytes = 0;
    isCounting = true;
}

CHeapCounting::~CHeapCounting()
{
    isCounting = false;
}

CHeapUse CHeapCounting::Use() const
{
    return {allocationsCount.load(), peakBytes.load()};
}

} // namespace Benchmarks
