#pragma once

#include <Basalt/Array.h>

#include <algorithm>
#include <cstdint>
#include <type_traits>

namespace Folion {

// Numbers keys 0, 1, 2, ... in the order in which they are first added, in one open-addressed table: a look-up
// touches one place of one array, where a node-based map would chase a pointer into a heap that outgrows the cache
// on long plate models. Keys are integers; nothing is ever taken out.
//
// Int keys that are not negative and not far beyond the count of keys, as the variable ids of an unrolled plate
// model are, stand at their own place in a plain array instead: keys that arrive in order are then looked up in
// order, where hashing would scatter them over the table.
template<class TKey>
class CFlatIndex {
public:
    int Size() const { return size; }

    // The key's number, or Bsl::NotFound.
    int Find(TKey key) const
    {
        if constexpr (hasDenseKeys) {
            if (key >= 0 && key < dense.Size() && dense[key] != Bsl::NotFound) {
                return dense[key];
            }
        }
        return findSparse(key);
    }
    bool Has(TKey key) const { return Find(key) != Bsl::NotFound; }

    // The key's number, a new one for a new key.
    int FindOrAdd(TKey key)
    {
        if constexpr (hasDenseKeys) {
            if (const int number = Find(key); number != Bsl::NotFound) {
                return number;
            }
            if (key >= 0 && key <= 4 * size + 1024) {
                if (key >= dense.Size()) {
                    const int old = dense.Size();
                    dense.SetSize(std::max(key + 1, std::min(2 * old, 4 * size + 1025)));
                    std::fill(dense.begin() + old, dense.end(), Bsl::NotFound);
                }
                dense[key] = size;
                return size++;
            }
        }
        return findOrAddSparse(key);
    }

private:
    struct CSlot {
        TKey Key{};
        int Number = Bsl::NotFound;
    };

    static constexpr bool hasDenseKeys = std::is_same_v<TKey, int>;

    // The numbers of the dense keys, by key; NotFound where a key has none.
    Bsl::CArray<int> dense;
    Bsl::CArray<CSlot> slots;
    int size = 0;

    int findSparse(TKey key) const
    {
        if (slots.IsEmpty()) {
            return Bsl::NotFound;
        }
        for (std::size_t slot = slotOf(key);; slot = (slot + 1) & mask()) {
            const CSlot& entry = slots[static_cast<int>(slot)];
            if (entry.Number == Bsl::NotFound || entry.Key == key) {
                return entry.Number;
            }
        }
    }

    int findOrAddSparse(TKey key)
    {
        if (2 * (size + 1) > slots.Size()) {
            rehash(std::max(64, 2 * slots.Size()));
        }
        std::size_t slot = slotOf(key);
        for (; slots[static_cast<int>(slot)].Number != Bsl::NotFound; slot = (slot + 1) & mask()) {
            if (slots[static_cast<int>(slot)].Key == key) {
                return slots[static_cast<int>(slot)].Number;
            }
        }
        slots[static_cast<int>(slot)] = {key, size};
        return size++;
    }

    std::size_t mask() const { return static_cast<std::size_t>(slots.Size()) - 1; }
    std::size_t slotOf(TKey key) const
    {
        return (static_cast<std::uint64_t>(key) * 0x9E3779B97F4A7C15ULL >> 32) & mask();
    }
    void rehash(int newSize)
    {
        const Bsl::CArray<CSlot> old = std::exchange(slots, Bsl::CArray<CSlot>(newSize));
        for (const CSlot& entry : old) {
            if (entry.Number != Bsl::NotFound) {
                std::size_t slot = slotOf(entry.Key);
                while (slots[static_cast<int>(slot)].Number != Bsl::NotFound) {
                    slot = (slot + 1) & mask();
                }
                slots[static_cast<int>(slot)] = entry;
            }
        }
    }
};

} // namespace Folion
