#pragma once

#include <Basalt/Export.h>

#include <cstddef>
#include <cstdint>
#include <new>

namespace Bsl {

// A source of memory. Blocks are aligned like std::max_align_t. It must outlive whatever was allocated from it.
struct BSL_EXPORT IMemoryManager {
    virtual ~IMemoryManager();

    virtual void* Alloc(std::size_t size) = 0;
    virtual void Free(void* block, std::size_t size) noexcept = 0;
};

// Takes memory from the calling thread's current manager; the null manager is the process's heap.
[[nodiscard, gnu::malloc, gnu::returns_nonnull]] BSL_EXPORT void* Allocate(std::size_t size);
// Gives a block of Allocate back to the manager that it came from, whichever is current now.
BSL_EXPORT void Free(void* block) noexcept;

// Makes a manager the calling thread's current one for a scope. Whatever outlives a call, such as a model's cache,
// is built under CMemoryManagerSwitcher(nullptr): the caller's manager may be gone sooner.
class BSL_EXPORT CMemoryManagerSwitcher {
public:
    explicit CMemoryManagerSwitcher(IMemoryManager* manager) noexcept;
    CMemoryManagerSwitcher(const CMemoryManagerSwitcher&) = delete;
    CMemoryManagerSwitcher& operator=(const CMemoryManagerSwitcher&) = delete;
    ~CMemoryManagerSwitcher();

    static IMemoryManager* CurrentManager() noexcept;

private:
    IMemoryManager* previous;
};

// A base for classes whose instances come from the current manager.
struct BSL_EXPORT CAllocatedOnCurrentManager {
    static void* operator new(std::size_t size) { return Allocate(size); }
    static void* operator new(std::size_t, std::align_val_t) = delete;
    static void operator delete(void* block) noexcept { Free(block); }
};

// The standard containers' view of the current manager.
template<class T>
struct CAllocator {
    using value_type = T;

    CAllocator() = default;
    template<class Other>
    CAllocator(const CAllocator<Other>&) noexcept
    {}

    T* allocate(std::size_t count)
    {
        static_assert(alignof(T) <= alignof(std::max_align_t));
        if (count > PTRDIFF_MAX / sizeof(T)) {
            throw std::bad_array_new_length();
        }
        return static_cast<T*>(Allocate(count * sizeof(T)));
    }
    void deallocate(T* block, std::size_t) noexcept { Free(block); }

    friend bool operator==(CAllocator, CAllocator) { return true; }
};

} // namespace Bsl
