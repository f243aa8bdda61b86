/*
 * Keeps a small array of plain values inside the object and moves it to an allocated buffer once
 * it outgrows that room. A pointer to the current storage serves both cases, so element access
 * needs no test for where the values lie. Growth goes through one path that copies the values and
 * then releases the old buffer, so pointers, spans and iterators taken earlier do not survive it.
 */
#pragma once

#include <Basalt/Array.h>

namespace Bsl {

// An array of plain values that holds its first InlineSize elements in itself and allocates only beyond them.
template<class T, int InlineSize>
class CFastArray {
    // Trivially copyable types need no destructor call, so shrinking and clearing merely lower the
    // count.
    static_assert(std::is_trivially_copyable_v<T> && InlineSize > 0);

public:
    using value_type = T;

    CFastArray() {}
    CFastArray(std::initializer_list<T> values) { Assign({values.begin(), values.size()}); }
    explicit CFastArray(int size) { SetSize(size); }
    CFastArray(const CFastArray& other) { Assign(other); }
    CFastArray(CFastArray&& other) noexcept { take(other); }
    ~CFastArray() { freeBuffer(); }

    CFastArray& operator=(const CFastArray& other)
    {
        if (this != &other) {
            Assign(other);
        }
        return *this;
    }
    CFastArray& operator=(CFastArray&& other) noexcept
    {
        if (this != &other) {
            freeBuffer();
            take(other);
        }
        return *this;
    }

    int Size() const { return count; }
    bool IsEmpty() const { return count == 0; }
    T* GetPtr() { return items; }
    const T* GetPtr() const { return items; }
    T& operator[](int index)
    {
        RequireIndex(index, count);
        return items[index];
    }
    const T& operator[](int index) const
    {
        RequireIndex(index, count);
        return items[index];
    }
    // On an empty array the index is -1, which the check rejects with an internal error.
    T& Last() { return (*this)[count - 1]; }
    const T& Last() const { return (*this)[count - 1]; }

    T* begin() { return items; }
    T* end() { return items + count; }
    const T* begin() const { return items; }
    const T* end() const { return items + count; }

    // New elements are value-initialized.
    void SetSize(int newSize)
    {
        Require(newSize >= 0, "the array size {} is negative", newSize);
        Grow(newSize);
        if (newSize > count) {
            // Runs after Grow, which may move the storage, and before count changes, because end()
            // must still mark the old end.
            std::uninitialized_value_construct(end(), items + newSize);
        }
        count = newSize;
    }
    void Grow(int room)
    {
        if (room > capacity) {
            // Adds half the capacity, but at least InlineSize; the INT_MAX term keeps the sum from
            // overflowing. With InlineSize 4, repeated Add calls give capacities 4, 8, 12, 18.
            reallocate(std::max(room, capacity + std::min(std::max(capacity / 2, InlineSize), INT_MAX - capacity)));
        }
    }
    // The values must not be this array's own.
    void Assign(std::span<const T> values)
    {
        Grow(static_cast<int>(values.size()));
        std::uninitialized_copy(values.begin(), values.end(), items);
        count = static_cast<int>(values.size());
    }
    // Taking the value by copy lets a caller add one of this array's own elements even when Grow
    // frees the old buffer.
    void Add(T value)
    {
        Grow(count + 1);
        std::construct_at(items + count++, value);
    }
    void DeleteAt(int index)
    {
        RequireIndex(index, count);
        std::copy(items + index + 1, end(), items + index);
        --count;
    }
    void DeleteLast() { DeleteAt(count - 1); }
    void DeleteAll() { count = 0; }

    friend bool operator==(const CFastArray& left, const CFastArray& right)
    {
        return std::equal(left.begin(), left.end(), right.begin(), right.end());
    }

private:
    T* items = inlineItems();
    // Not named size: the standard's range checks, which std::span makes of this array, would probe a private member
    // of that name, and g++ reports every probe.
    int count = 0;
    int capacity = InlineSize;
    alignas(T) std::byte inlineRoom[InlineSize * sizeof(T)];

    T* inlineItems() { return reinterpret_cast<T*>(inlineRoom); }

    // Leaves items dangling after a release, so callers must set it anew at once.
    void freeBuffer()
    {
        if (items != inlineItems()) {
            Free(items);
        }
    }

    void reallocate(int room)
    {
        // Allocating first means that a throwing allocation leaves the array unchanged.
        T* buffer = CAllocator<T>().allocate(room);
        std::uninitialized_copy(begin(), end(), buffer);
        freeBuffer();
        items = buffer;
        capacity = room;
    }

    // Expects that this array holds no buffer. Inline values must be copied, since their address
    // belongs to the other object; an allocated buffer just changes owner. The other array ends up
    // empty and inline, ready for reuse.
    void take(CFastArray& other) noexcept
    {
        if (other.items == other.inlineItems()) {
            items = inlineItems();
            std::uninitialized_copy_n(other.items, std::min(other.count, InlineSize), items);
        } else {
            items = std::exchange(other.items, other.inlineItems());
        }
        count = std::exchange(other.count, 0);
        capacity = std::exchange(other.capacity, InlineSize);
    }
};

} // namespace Bsl
