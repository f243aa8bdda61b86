#pragma once

#include <Basalt/Array.h>

namespace Bsl {

// An array of plain values that holds its first InlineSize elements in itself and allocates only beyond them.
template<class T, int InlineSize>
class CFastArray {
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

    int Size() const { return size; }
    bool IsEmpty() const { return size == 0; }
    T* GetPtr() { return items; }
    const T* GetPtr() const { return items; }
    T& operator[](int index)
    {
        RequireIndex(index, size);
        return items[index];
    }
    const T& operator[](int index) const
    {
        RequireIndex(index, size);
        return items[index];
    }
    T& Last() { return (*this)[size - 1]; }
    const T& Last() const { return (*this)[size - 1]; }

    T* begin() { return items; }
    T* end() { return items + size; }
    const T* begin() const { return items; }
    const T* end() const { return items + size; }

    // New elements are value-initialized.
    void SetSize(int newSize)
    {
        Require(newSize >= 0, "the array size {} is negative", newSize);
        Grow(newSize);
        if (newSize > size) {
            std::uninitialized_value_construct(end(), items + newSize);
        }
        size = newSize;
    }
    void Grow(int room)
    {
        if (room > capacity) {
            reallocate(std::max(room, capacity + std::min(std::max(capacity / 2, InlineSize), INT_MAX - capacity)));
        }
    }
    // The values must not be this array's own.
    void Assign(std::span<const T> values)
    {
        Grow(static_cast<int>(values.size()));
        std::uninitialized_copy(values.begin(), values.end(), items);
        size = static_cast<int>(values.size());
    }
    void Add(T value)
    {
        Grow(size + 1);
        std::construct_at(items + size++, value);
    }
    void DeleteAt(int index)
    {
        RequireIndex(index, size);
        std::copy(items + index + 1, end(), items + index);
        --size;
    }
    void DeleteLast() { DeleteAt(size - 1); }
    void DeleteAll() { size = 0; }

    friend bool operator==(const CFastArray& left, const CFastArray& right)
    {
        return std::equal(left.begin(), left.end(), right.begin(), right.end());
    }

private:
    T* items = inlineItems();
    int size = 0;
    int capacity = InlineSize;
    alignas(T) std::byte inlineRoom[InlineSize * sizeof(T)];

    T* inlineItems() { return reinterpret_cast<T*>(inlineRoom); }

    void freeBuffer()
    {
        if (items != inlineItems()) {
            Free(items);
        }
    }

    void reallocate(int room)
    {
        T* buffer = CAllocator<T>().allocate(room);
        std::uninitialized_copy(begin(), end(), buffer);
        freeBuffer();
        items = buffer;
        capacity = room;
    }

    void take(CFastArray& other) noexcept
    {
        if (other.items == other.inlineItems()) {
            items = inlineItems();
            std::uninitialized_copy_n(other.items, std::min(other.size, InlineSize), items);
        } else {
            items = std::exchange(other.items, other.inlineItems());
        }
        size = std::exchange(other.size, 0);
        capacity = std::exchange(other.capacity, InlineSize);
    }
};

} // namespace Bsl
