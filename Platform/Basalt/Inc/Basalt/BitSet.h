#pragma once

#include <Basalt/FastArray.h>

#include <cstdint>

namespace Bsl {

// A set of non-negative integers, one bit each, that grows as needed.
class BSL_EXPORT CDynamicBitSet {
public:
    using TWord = std::uint32_t;
    static constexpr int WordBits = 32;

    CDynamicBitSet() = default;
    CDynamicBitSet(std::initializer_list<int> elements);

    bool Has(int element) const
    {
        return element >= 0 && element / WordBits < words.Size() && (words[element / WordBits] & mask(element)) != 0;
    }
    bool IsEmpty() const { return words.IsEmpty(); }
    int ElementsCount() const;
    // The smallest element, and the smallest above the given one; NotFound when there is none.
    int FindFirstElement() const { return FindNextElement(-1); }
    int FindNextElement(int after) const;
    // In ascending order.
    CArray<int> Elements() const;

    void Set(int element);
    void Reset(int element);
    void DeleteAll() { words.DeleteAll(); }

    // Element i is bit i % 32 of word i / 32. The last word is never zero.
    std::span<const TWord> Words() const { return words; }
    void SetWords(std::span<const TWord> newWords);

    bool operator==(const CDynamicBitSet& other) const = default;

private:
    CFastArray<TWord, 4> words;

    static TWord mask(int element) { return TWord{1} << (element % WordBits); }
    void trim();
};

} // namespace Bsl
