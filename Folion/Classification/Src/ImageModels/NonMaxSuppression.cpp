#include "NonMaxSuppression.h"

#include <algorithm>
#include <numeric>
#include <unordered_map>
#include <vector>

namespace Folion::NonMaxSuppression {

namespace {

bool isAlive(const CLocatedObject& object)
{
    return object.Quality > CQuality::WorstQuality;
}

// Not stable, as the foundation library's quicksort is not; both forms sort alike. The places are sorted rather than
// the objects, which are larger: the comparisons, and so the order, are the same.
void sortByQuality(CArray<CLocatedObject>& objects)
{
    std::vector<int> order(static_cast<std::size_t>(objects.Size()));
    std::iota(order.begin(), order.end(), 0);
    const CLocatedObject* items = objects.GetPtr();
    std::sort(order.begin(), order.end(), [items](int a, int b) { return items[a].Quality > items[b].Quality; });
    CArray<CLocatedObject> sorted;
    sorted.SetBufferSize(objects.Size());
    for (const int index : order) {
        sorted.Add(std::move(objects[index]));
    }
    objects = std::move(sorted);
}

void keepFlagged(CArray<CLocatedObject>& objects, const std::vector<bool>& isKept)
{
    CArray<CLocatedObject> kept;
    for (int index = 0; index < objects.Size(); ++index) {
        if (isKept[index]) {
            kept.Add(std::move(objects[index]));
        }
    }
    objects = std::move(kept);
}

// The cell of a coordinate on a grid of cells of `side` pixels with a corner at 0. Any map that keeps the order of the
// coordinates would keep boxes that meet in a common cell; rounding down keeps the cells alike on both sides of 0.
std::int64_t cellOf(std::int64_t coordinate, std::int64_t side)
{
    const std::int64_t quotient = coordinate / side;
    return quotient * side > coordinate ? quotient - 1 : quotient;
}

// The median of the longer sides of the boxes that have pixels: a typical box covers a few cells.
std::int64_t cellSide(const CArray<CLocatedObject>& objects)
{
    std::vector<std::int64_t> sides;
    for (const CLocatedObject& object : objects) {
        const CRect& rect = object.Rect;
        if (isAlive(object) && !rect.IsEmpty()) {
            sides.push_back(std::max(std::int64_t{rect.Right} - rect.Left, std::int64_t{rect.Bottom} - rect.Top));
        }
    }
    if (sides.empty()) {
        return 1;
    }
    const auto middle = sides.begin() + static_cast<std::ptrdiff_t>(sides.size() / 2);
    std::nth_element(sides.begin(), middle, sides.end());
    return *middle;
}

// The kept objects whose boxes have pixels. Two boxes that meet share a pixel, and so a cell: a box of a few cells is
// listed in each of them and compared with the kept boxes listed there, and with the large ones, which are listed apart
// and compared with every kept box. An empty box meets nothing, so its overlap with any box is 0.
class CKeptBoxes {
public:
    CKeptBoxes(const CArray<CLocatedObject>& objects, double threshold) :
        objects(objects), threshold(threshold), side(cellSide(objects)), lastCandidate(objects.Size(), NotFound)
    {}

    // Whether the object stays beside those kept so far; when it does, it joins them.
    bool Keep(int index);

private:
    // Cells of a box that is not large, at most.
    static constexpr std::int64_t MaxCells = 16;

    struct CCells {
        std::int64_t Left;
        std::int64_t Top;
        std::int64_t Right;
        std::int64_t Bottom;
    };

    const CArray<CLocatedObject>& objects;
    const double threshold;
    const std::int64_t side;
    std::unordered_map<std::uint64_t, std::vector<int>> cells;
    std::vector<int> large;
    std::vector<int> all;
    // The candidate each kept object was last compared with: one listed in several cells is compared once.
    std::vector<int> lastCandidate;

    // Every coordinate is an int, and so is every cell, whatever the side.
    static std::uint64_t key(std::int64_t x, std::int64_t y)
    {
        return static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) << 32 | static_cast<std::uint32_t>(y);
    }
    bool isSuppressedByAny(const std::vector<int>& kept, int candidate);
};

bool CKeptBoxes::Keep(int index)
{
    const CRect& rect = objects[index].Rect;
    if (rect.IsEmpty()) {
        return true;
    }
    const CCells span{cellOf(rect.Left, side), cellOf(rect.Top, side), cellOf(std::int64_t{rect.Right} - 1, side),
        cellOf(std::int64_t{rect.Bottom} - 1, side)};
    const std::int64_t columns = span.Right - span.Left + 1;
    const std::int64_t rows = span.Bottom - span.Top + 1;
    if (columns > MaxCells || rows > MaxCells || columns * rows > MaxCells) {
        if (isSuppressedByAny(all, index)) {
            return false;
        }
        large.push_back(index);
        all.push_back(index);
        return true;
    }
    if (isSuppressedByAny(large, index)) {
        return false;
    }
    for (std::int64_t y = span.Top; y <= span.Bottom; ++y) {
        for (std::int64_t x = span.Left; x <= span.Right; ++x) {
            const auto found = cells.find(key(x, y));
            if (found != cells.end() && isSuppressedByAny(found->second, index)) {
                return false;
            }
        }
    }
    for (std::int64_t y = span.Top; y <= span.Bottom; ++y) {
        for (std::int64_t x = span.Left; x <= span.Right; ++x) {
            cells[key(x, y)].push_back(index);
        }
    }
    all.push_back(index);
    return true;
}

bool CKeptBoxes::isSuppressedByAny(const std::vector<int>& kept, int candidate)
{
    return std::ranges::any_of(kept, [&](int other) {
        if (lastCandidate[other] == candidate) {
            return false;
        }
        lastCandidate[other] = candidate;
        return CalcIOU(objects[other].Rect, objects[candidate].Rect) > threshold;
    });
}

} // namespace

// An intersection over union lies in [0, 1] in every rounding, since the union is at least the intersection: below 0
// the best object suppresses every other, from 1 on (and at NaN) none is suppressed, and otherwise only boxes that
// meet can suppress each other. The paths are chosen by the very comparisons that the plain form makes of an overlap
// of 0 or 1, so that they agree with it in every floating-point mode, denormals read as zero included.
void Suppress(CArray<CLocatedObject>& objects, double threshold)
{
    sortByQuality(objects);
    std::vector<bool> isKept(objects.Size(), false);
    if (0.0 > threshold) {
        if (!objects.IsEmpty()) {
            isKept[0] = isAlive(objects[0]);
        }
    } else if (!(1.0 > threshold)) {
        for (int index = 0; index < objects.Size(); ++index) {
            isKept[index] = isAlive(objects[index]);
        }
    } else {
        CKeptBoxes kept(objects, threshold);
        for (int index = 0; index < objects.Size(); ++index) {
            isKept[index] = isAlive(objects[index]) && kept.Keep(index);
        }
    }
    keepFlagged(objects, isKept);
}

void SuppressPairwise(CArray<CLocatedObject>& objects, double threshold)
{
    sortByQuality(objects);
    for (int i = 0; i < objects.Size(); ++i) {
        if (objects[i].Quality <= CQuality::WorstQuality) {
            continue;
        }
        for (int j = i + 1; j < objects.Size(); ++j) {
            if (objects[j].Quality <= objects[i].Quality && CalcIOU(objects[i].Rect, objects[j].Rect) > threshold) {
                objects[j].Quality = CQuality::WorstQuality;
            }
        }
    }
    CArray<CLocatedObject> kept;
    for (CLocatedObject& object : objects) {
        if (object.Quality > CQuality::WorstQuality) {
            kept.Add(std::move(object));
        }
    }
    objects = std::move(kept);
}

} // namespace Folion::NonMaxSuppression
