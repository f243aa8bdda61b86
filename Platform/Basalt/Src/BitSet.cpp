/*
 * Holds a set of non-negative ints as one bit each in an array of words. The methods that clear
 * bits or take over whole words end with trim, so the last word is never zero and equal sets have
 * equal words.
 */
#include <Basalt/BitSet.h>

#include <bit>

namespace Bsl {

CDynamicBitSet::CDynamicBitSet(std::initializer_list<int> elements)
{
    for (const int element : elements) {
        Set(element);
    }
}

int CDynamicBitSet::ElementsCount() const
{
    int count = 0;
    for (const TWord word : words) {
        count += std::popcount(word);
    }
    return count;
}

int CDynamicBitSet::FindNextElement(int after) const
{
    // The largest int has no successor, and adding 1 would overflow. Any negative start searches
    // from 0.
    if (after == INT_MAX) {
        return NotFound;
    }
    const int from = std::max(after + 1, 0);
    // Hides the bits below the start in the first word only. With words of 64 bits and after = 69,
    // the search begins at bit 6 of word 1.
    TWord wanted = ~(mask(from) - 1);
    for (int index = from / WordBits; index < words.Size(); ++index, wanted = ~TWord{0}) {
        if (const TWord found = words[index] & wanted; found != 0) {
            return index * WordBits + std::countr_zero(found);
        }
    }
    return NotFound;
}

CArray<int> CDynamicBitSet::Elements() const
{
    CArray<int> elements;
    for (int element = FindFirstElement(); element != NotFound; element = FindNextElement(element)) {
        elements.Add(element);
    }
    return elements;
}

void CDynamicBitSet::Set(int element)
{
    Require(element >= 0, "a bit set cannot hold {}", element);
    words.SetSize(std::max(words.Size(), element / WordBits + 1));
    words[element / WordBits] |= mask(element);
}

void CDynamicBitSet::Reset(int element)
{
    if (Has(element)) {
        words[element / WordBits] &= ~mask(element);
        trim();
    }
}

void CDynamicBitSet::SetWords(std::span<const TWord> newWords)
{
    // Keeps every element within int: with 64-bit words, the limit of 33554432 words ends exactly
    // at INT_MAX.
    Require(newWords.size() <= INT_MAX / WordBits + 1, "a bit set cannot have {} words", newWords.size());
    words.Assign(newWords);
    trim();
}

void CDynamicBitSet::trim()
{
    while (!words.IsEmpty() && words.Last() == 0) {
        words.DeleteLast();
    }
}

} // namespace Bsl
