/*
 * Compares the RLE cutter with plain cutting of pixels, and the splay tree with a std::multiset.
 * Both random tests use one scheme: generate input, run the fast structure and the simple model
 * side by side, and demand equal results. expectCuts is the common check for the random and the
 * hand-drawn images, while separate tests cover which lines are read and which input is refused.
 */
#include "ImageSupport.h"

#include <Toolset/RleImagesCutter.h>
#include <Toolset/SplayTree.h>

#include <set>
#include <thread>

using namespace Testing;

namespace {

// Cut appends to the array it gets. The array therefore starts with one unrelated image, which
// must survive, and the cut of rects[i] is expected at index i + 1. The size is asserted first
// because the loop would otherwise index past the end.
void expectCuts(const CPixels& pixels, const CArray<CRect>& rects)
{
    const CPixels earlier = CPixels::Draw({"#.#"});
    CArray<CRLEImage> images{earlier.ToRle()};
    CRleImagesCutter(pixels.ToImage(), rects).Cut(images);
    ASSERT_EQ(images.Size(), rects.Size() + 1);
    EXPECT_EQ(CPixels::Of(images[0]), earlier);
    for (int index = 0; index < rects.Size(); ++index) {
        EXPECT_EQ(CPixels::Of(images[index + 1]), pixels.Cut(rects[index]));
    }
}

// Runs as a thread body. The generator, the pixels and the rectangles are all local, so the
// threads share no data of the test itself.
void cutRandomImages(unsigned seed, bool mayOverlap)
{
    CRandomImages random(seed);
    for (int round = 0; round < 100; ++round) {
        const CPixels pixels = random.Pixels();
        CArray<CRect> rects;
        for (int attempt = random.Int(1, 50); attempt > 0; --attempt) {
            const CRect rect = random.Rect(pixels.Rect());
            const auto overlaps = [&](const CRect& other) { return !other.IntersectRect(rect).IsEmpty(); };
            // Without overlaps, a candidate that shares a pixel with a kept rectangle is dropped,
            // so there may be fewer rectangles than attempts. The first is always kept, since
            // none_of holds for an empty range.
            if (mayOverlap || std::none_of(rects.begin(), rects.end(), overlaps)) {
                rects.Add(rect);
            }
        }
        expectCuts(pixels, rects);
    }
}

TEST(RleImagesCutter, CutsAgreeWithPixelsOnSeveralThreadsAtOnce)
{
    std::vector<std::jthread> threads;
    for (unsigned seed = 0; seed < 4; ++seed) {
        // Seeds 0 to 2 cut disjoint rectangles and seed 3 lets them overlap. Each jthread joins in
        // its destructor, so the test doesn't end before its threads.
        threads.emplace_back(cutRandomImages, seed, seed == 3);
    }
}

TEST(RleImagesCutter, StopsAtTheEndOfAWhiteLine)
{
    expectCuts(CPixels::Draw({"."}), {{0, 0, 1, 1}});
    // The rectangle is the last column of both lines. In the first line the only '#' lies to its
    // left, so the rest of that line holds nothing to find; in the second the column is '#'.
    expectCuts(CPixels::Draw({"#..", ".##"}), {{2, 0, 3, 2}});
}

TEST(RleImagesCutter, ReadsEachLineOfTheBoundsOnce)
{
    const auto image = New<CWatchedImage>(CRandomImages().Pixels(10, 10));
    CArray<CRLEImage> images;
    CRleImagesCutter(image, {}).Cut(images);
    EXPECT_TRUE(images.IsEmpty());
    CRleImagesCutter(image, {{5, 4, 9, 7}, {0, 3, 5, 6}}).Cut(images);
    EXPECT_THAT(image->Lent, testing::ElementsAre(3, 4, 5, 6));
    EXPECT_EQ(image->Released, image->Lent);
}

TEST(RleImagesCutter, RefusesWhatItCannotCut)
{
    const CPixels pixels = CPixels::Draw({"#..", ".##"});
    // For an image 3 wide and 2 high: an empty rectangle, a negative left, a negative top, a right
    // of 4, a bottom of 3, and a very wide one. The constructor alone must refuse them, as Cut
    // isn't called.
    for (const CRect& rect :
        {CRect{1, 0, 1, 2}, {-1, 0, 1, 1}, {0, -1, 1, 1}, {0, 0, 4, 1}, {0, 0, 1, 3}, {0, 0, 65537, 1}}) {
        EXPECT_INTERNAL_ERROR(CRleImagesCutter(pixels.ToImage(), {rect}));
    }
    EXPECT_INTERNAL_ERROR(CRleImagesCutter(nullptr, {}));
    CArray<CRLEImage> images;
    EXPECT_INTERNAL_ERROR(CRleImagesCutter(pixels.ToImage(TFormat::Gray), {pixels.Rect()}).Cut(images));
    EXPECT_TRUE(images.IsEmpty());
}

// Size counts the nodes of the subtree. It is derived from the children's sizes, so it is right
// only if the tree reports changed links from the bottom up. The comparison of the root's Size
// with Count() checks this.
struct CSizedNode : CSplayTreeNode<CSizedNode, int> {
    int Key;
    int Size = 1;

    explicit CSizedNode(int key) : Key(key) {}

    int GetKey() const override { return Key; }
    void OnChildrenChanged() override { Size = 1 + (Left() ? Left()->Size : 0) + (Right() ? Right()->Size : 0); }
};

TEST(SplayTree, BehavesLikeAMultiset)
{
    CRandomImages random;
    CSplayTree<CSizedNode, int> tree;
    std::multiset<int> model;
    std::vector<CSizedNode*> nodes;
    for (int step = 0; step < 3000; ++step) {
        // Insertion gets less likely as the tree grows: an empty tree always inserts and one of 31
        // nodes always removes. With 21 possible keys, duplicates are frequent.
        if (random.Int(0, 30) >= tree.Count()) {
            const int key = *model.insert(random.Int(-10, 10));
            const CSizedNode* node = tree.Insert(std::make_unique<CSizedNode>(key));
            EXPECT_EQ(tree.Root(), node);
        } else {
            // The list comes from the walk at the end of the step before, so it matches the tree.
            // The key is used before Remove, and the model erases by iterator because erasing by
            // key would drop all equal keys.
            CSizedNode* node = nodes[random.Int(0, tree.Count() - 1)];
            model.erase(model.find(node->Key));
            tree.Remove(node);
        }
        nodes.clear();
        std::vector<int> keys;
        for (CSizedNode* node = tree.Leftmost(); node != nullptr; node = node->Next()) {
            keys.push_back(nodes.emplace_back(node)->Key);
        }
        ASSERT_EQ(keys, std::vector(model.begin(), model.end()));
        ASSERT_EQ(tree.Rightmost(), nodes.empty() ? nullptr : nodes.back());
        ASSERT_EQ(tree.Count(), std::ssize(model));
        ASSERT_EQ(nodes.empty() ? 0 : tree.Root()->Size, tree.Count());
    }
}

TEST(SplayTree, ADeepTreeIsDeletedWithoutRecursion)
{
    CCountingManager memory;
    struct CCountedNode : CSizedNode, CAllocatedOnCurrentManager {
        using CSizedNode::CSizedNode;
    };
    {
        const CMemoryManagerSwitcher switcher(&memory);
        CSplayTree<CSizedNode, int> tree;
        // Ascending keys make each new node the root with all the older ones on its left, which
        // ends as a chain 400000 deep. Deleting that by recursion could exhaust the stack.
        for (int key = 0; key < 400000; ++key) {
            tree.Insert(std::make_unique<CCountedNode>(key));
        }
        EXPECT_EQ(memory.BlocksInUse, 400000);
    }
    EXPECT_EQ(memory.BlocksInUse, 0);
}

} // namespace
