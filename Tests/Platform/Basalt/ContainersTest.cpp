/*
 * Checks the containers against simpler models and at their limits. The first two tests apply the
 * same random steps to a container and to its standard counterpart and compare the two after each
 * step; the fixed seeds make a failure repeatable. The others cover indices, appending from the
 * array itself and the links of list nodes.
 */
#include "TestSupport.h"

#include <Basalt/List.h>

#include <random>
#include <set>

namespace Testing {

using testing::ElementsAre;
using testing::ElementsAreArray;

TEST(Containers, FastArrayFollowsAVectorAcrossItsInlineRoom)
{
    std::mt19937 random(1);
    CFastArray<int, 3> array;
    std::vector<int> model;
    for (int step = 0; step < 2000; ++step) {
        // Sizes from 0 to 7 cross the inline room of 3 in both directions.
        const int number = static_cast<int>(random() % 8);
        switch (random() % 4) {
            case 0:
                array.Add(step);
                model.push_back(step);
                break;
            case 1:
                // The vector fills new elements with zeros, so SetSize has to do the same.
                array.SetSize(number);
                model.resize(number);
                break;
            case 2:
                if (number < array.Size()) {
                    array.DeleteAt(number);
                    model.erase(model.begin() + number);
                }
                break;
            default:
                // The contents go through a copy and two moves and must come back unchanged,
                // whether they lie inline or not.
                CFastArray<int, 3> copy = array;
                CFastArray<int, 3> moved = std::move(copy);
                array = std::move(moved);
        }
        ASSERT_THAT(model, ElementsAreArray(array.begin(), array.end()));
    }
    EXPECT_INTERNAL_ERROR(array[array.Size()]);
}

TEST(Containers, BitSetFollowsASet)
{
    std::mt19937 random(2);
    CDynamicBitSet bits;
    std::set<int> model;
    for (int step = 0; step < 1000; ++step) {
        const int element = static_cast<int>(random() % 200);
        // An element that is already present is taken out instead, so the set both grows and
        // shrinks.
        if (model.insert(element).second) {
            bits.Set(element);
        } else {
            model.erase(element);
            bits.Reset(element);
        }
        const CArray<int> elements = bits.Elements();
        ASSERT_THAT(model, ElementsAreArray(elements.begin(), elements.end()));
        ASSERT_EQ(bits.ElementsCount(), std::ssize(model));
    }
    std::ranges::for_each(model, [&](int element) { bits.Reset(element); });
    // Equality must not depend on how large the set once was.
    EXPECT_EQ(bits, CDynamicBitSet());
}

TEST(Containers, ArrayChecksItsIndicesAndMayAppendItself)
{
    CArray<CUnicodeString> array{L"first", L"second"};
    // The span points into the array's own storage, which may be replaced while the array grows.
    array.Append(std::span(array).subspan(1));
    EXPECT_EQ(array, (CArray<CUnicodeString>{L"first", L"second", L"second"}));
    EXPECT_INTERNAL_ERROR(array[3]);
    EXPECT_INTERNAL_ERROR(array[-1]);
    EXPECT_INTERNAL_ERROR(array.SetSize(-1));
}

TEST(Containers, ListNodesLeaveWhenDestroyed)
{
    struct CNode : CListNode<CNode> {};
    CList<CNode> list;
    CNode first;
    CNode last;
    list.AddLast(last);
    list.AddFirst(first);
    {
        // The node leaves the list in its destructor, which joins its neighbours again.
        CNode middle;
        list.InsertBefore(middle, &last);
        EXPECT_THAT(std::vector({first.Next(), last.Prev()}), ElementsAre(&middle, &middle));
        EXPECT_INTERNAL_ERROR(list.AddLast(middle));
    }
    EXPECT_EQ(list.Size(), 2);
    EXPECT_EQ(first.Next(), &last);
    last.Detach();
    EXPECT_EQ(list.Last(), &first);
}

} // namespace Testing
