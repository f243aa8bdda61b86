#pragma once

#include <Basalt/Errors.h>
#include <Basalt/Memory.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <span>
#include <vector>

namespace Bsl {

inline constexpr int NotFound = -1;

// A growing array from the current memory manager, to which its memory goes back. It converts to std::span. An index
// outside the array is an internal error; inner loops that have checked their bounds run over a span or GetPtr. As
// with the standard containers, any number of threads may read an array that no thread changes.
template<class T>
class CArray {
    static_assert(!std::is_same_v<T, bool>, "use CDynamicBitSet");

public:
    using value_type = T;

    CArray() = default;
    CArray(std::initializer_list<T> values) : items(values) {}
    explicit CArray(int size) { SetSize(size); }
    CArray(int size, const T& value) : items(checkedSize(size), value) {}
    template<std::input_iterator Iterator>
    CArray(Iterator first, Iterator last) : items(first, last)
    {}

    int Size() const { return static_cast<int>(items.size()); }
    bool IsEmpty() const { return items.empty(); }
    T* GetPtr() { return items.data(); }
    const T* GetPtr() const { return items.data(); }
    T& operator[](int index) { return items[checkedIndex(index)]; }
    const T& operator[](int index) const { return items[checkedIndex(index)]; }
    T& First() { return (*this)[0]; }
    const T& First() const { return (*this)[0]; }
    T& Last() { return (*this)[Size() - 1]; }
    const T& Last() const { return (*this)[Size() - 1]; }

    T* begin() { return items.data(); }
    T* end() { return items.data() + items.size(); }
    const T* begin() const { return items.data(); }
    const T* end() const { return items.data() + items.size(); }

    // The index of the first equal element, or NotFound.
    int Find(const T& value) const
    {
        const T* found = std::find(begin(), end(), value);
        return found == end() ? NotFound : static_cast<int>(found - begin());
    }
    bool Has(const T& value) const { return Find(value) != NotFound; }

    // New elements are value-initialized.
    void SetSize(int size) { items.resize(checkedSize(size)); }
    void SetBufferSize(int size) { items.reserve(checkedSize(size)); }
    // Makes room like SetBufferSize, but in steps that keep repeated calls cheap.
    void Grow(int size)
    {
        if (checkedSize(size) > items.capacity()) {
            items.reserve(std::max<std::size_t>(size, items.capacity() + items.capacity() / 2));
        }
    }

    T& Add(const T& value) { return items.emplace_back(value); }
    T& Add(T&& value) { return items.emplace_back(std::move(value)); }
    // The values may be this array's own.
    void Append(std::span<const T> values)
    {
        const CArray copy = values.data() >= begin() && values.data() < end() ? *this : CArray();
        const T* first = copy.IsEmpty() ? values.data() : copy.begin() + (values.data() - begin());
        items.insert(items.end(), first, first + values.size());
    }
    void InsertAt(T value, int index)
    {
        RequireIndex(index, Size() + 1);
        items.insert(items.begin() + index, std::move(value));
    }
    void DeleteAt(int index) { items.erase(items.begin() + checkedIndex(index)); }
    void DeleteLast() { DeleteAt(Size() - 1); }
    void DeleteAll() { items.clear(); }

    void CopyTo(CArray& target) const { target = *this; }
    // Leaves this array empty.
    void MoveTo(CArray& target) { target.items = std::exchange(items, {}); }

    friend bool operator==(const CArray& left, const CArray& right) { return left.items == right.items; }

private:
    std::vector<T, CAllocator<T>> items;

    static std::size_t checkedSize(int size)
    {
        Require(size >= 0, "the array size {} is negative", size);
        return size;
    }
    int checkedIndex(int index) const
    {
        RequireIndex(index, Size());
        return index;
    }
};

// An array that owns the objects it points to. A plain pointer is taken over at once, also when the call fails.
template<class T>
class CPointerArray {
public:
    CPointerArray() = default;
    CPointerArray(CPointerArray&&) noexcept = default;
    CPointerArray& operator=(CPointerArray&&) noexcept = default;
    ~CPointerArray() { DeleteAll(); }

    int Size() const { return items.Size(); }
    bool IsEmpty() const { return items.IsEmpty(); }
    T* operator[](int index) { return items[index].get(); }
    const T* operator[](int index) const { return items[index].get(); }
    const std::unique_ptr<T>* begin() const { return items.begin(); }
    const std::unique_ptr<T>* end() const { return items.end(); }

    T* Add(std::unique_ptr<T> object) { return items.Add(std::move(object)).get(); }
    T* Add(T* object) { return Add(std::unique_ptr<T>(object)); }
    void ReplaceAt(std::unique_ptr<T> object, int index) { items[index] = std::move(object); }
    // Takes the entry out and hands its object to the caller.
    std::unique_ptr<T> DetachAt(int index)
    {
        std::unique_ptr<T> object = std::move(items[index]);
        items.DeleteAt(index);
        return object;
    }
    void DeleteAt(int index) { items.DeleteAt(index); }
    // First to last.
    void DeleteAll()
    {
        for (std::unique_ptr<T>& object : items) {
            object.reset();
        }
        items.DeleteAll();
    }
    void Grow(int size) { items.Grow(size); }

private:
    CArray<std::unique_ptr<T>> items;
};

} // namespace Bsl
