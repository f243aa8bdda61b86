#pragma once

#include <Basalt/Array.h>

#include <unordered_map>

namespace Bsl {

// A hash map from the current memory manager. It iterates in no particular order: what is stored or shown goes
// through SortedKeys. Any number of threads may read a map that no thread changes.
template<class Key, class T>
class CMap {
public:
    CMap() = default;
    CMap(std::initializer_list<std::pair<const Key, T>> pairs) : items(pairs) {}

    int Size() const { return static_cast<int>(items.size()); }
    bool IsEmpty() const { return items.empty(); }
    bool Has(const Key& key) const { return items.contains(key); }
    auto begin() const { return items.begin(); }
    auto end() const { return items.end(); }

    // Null when the key is absent.
    const T* Lookup(const Key& key) const
    {
        const auto found = items.find(key);
        return found == items.end() ? nullptr : &found->second;
    }
    // An absent key is an internal error.
    const T& Get(const Key& key) const
    {
        const T* value = Lookup(key);
        if constexpr (std::convertible_to<Key, CFormatArgument>) {
            Require(value != nullptr, "the map has no key \"{}\"", key);
        } else {
            Require(value != nullptr, "the map has no such key");
        }
        return *value;
    }
    CArray<Key> SortedKeys() const
    {
        CArray<Key> keys;
        for (const auto& [key, value] : items) {
            keys.Add(key);
        }
        std::sort(keys.begin(), keys.end());
        return keys;
    }

    // Adds the pair or replaces the key's value.
    void Set(const Key& key, T value) { items.insert_or_assign(key, std::move(value)); }
    T& GetOrCreateValue(const Key& key) { return items[key]; }
    void Delete(const Key& key) { items.erase(key); }
    void DeleteAll() { items.clear(); }

    friend bool operator==(const CMap& left, const CMap& right) { return left.items == right.items; }

private:
    std::unordered_map<Key, T, std::hash<Key>, std::equal_to<Key>, CAllocator<std::pair<const Key, T>>> items;
};

} // namespace Bsl
