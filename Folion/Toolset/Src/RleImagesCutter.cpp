/*
 * Cuts many rectangles out of one run-length image in a single pass down its lines. The
 * constructor checks the rectangles and sorts their indices by top edge. Cut then puts a node into
 * a splay tree, keyed by left edge, when the pass reaches its rectangle, and the node copies its
 * share of the lines until the bottom edge. Results are appended in the order in which the
 * rectangles were given, not the order in which the pass meets them.
 */
#include <Image/Lines.h>
#include <Toolset/AllocatedOnBlockManager.h>
#include <Toolset/RleImagesCutter.h>
#include <Toolset/SplayTree.h>

using namespace Image;

namespace {

constexpr std::size_t NodePageSize = 49152;

// A rectangle that the pass has reached and not yet left.
class CNode final : public CSplayTreeNode<CNode, std::int16_t>, public CAllocatedOnBlockManager<CNode> {
public:
    CNode(const CRect& rect, CRleStroke* to) : rect(rect), to(to) {}

    std::int16_t GetKey() const override { return static_cast<std::int16_t>(rect.Left); }
    int Bottom() const { return rect.Bottom; }

    // Writes the rectangle's share of a line, and returns the line without the strokes to the rectangle's left.
    const CRleStroke* TakeLine(const CRleStroke* line)
    {
        // Nodes are visited by ascending left edge, so a stroke that ends at or before this one is
        // of no use to the later nodes either. With Left 10, a stroke from 2 to 10 is dropped and
        // one from 8 to 12 is kept. Strokes inside the rectangle are not skipped for the caller,
        // since rectangles may overlap.
        while (!line->IsLineEnd() && line->End <= rect.Left) {
            ++line;
        }
        // The shift by -rect.Left makes columns count from the rectangle's own edge. The returned
        // position is where the next line goes, so the lines of one image lie one after another.
        to = CopyRleLinesClipped(line, rect.Left, rect.Right, to, -rect.Left, 1);
        return line;
    }

private:
    CRect rect;
    CRleStroke* to;
};

using CTree = CSplayTree<CNode, std::int16_t>;

void distributeLine(const CRleStroke* line, int y, CTree& tree)
{
    for (CNode* next = tree.Leftmost(); next != nullptr;) {
        // The successor is taken before the node can be removed from the tree.
        CNode* node = std::exchange(next, next->Next());
        line = node->TakeLine(line);
        if (node->Bottom() == y + 1) {
            tree.Remove(node);
        }
    }
}

} // namespace

CRleImagesCutter::CRleImagesCutter(CPtr<const IImage> image, const CArray<CRect>& rectsToCut) : source(std::move(image))
{
    Require(source != nullptr, "the image to cut is null");
    const CImageInfo& info = source->GetInfo();
    for (const CRect& rect : rectsToCut) {
        Require(!rect.IsEmpty() && info.Rect().Includes(rect),
            "the rectangle ({}, {}, {}, {}) is empty or not inside the image of {} x {}", rect.Left, rect.Top,
            rect.Right, rect.Bottom, info.Width, info.Height);
        indicesByTop.Add(rects.Size());
        rects.Add(rect);
        boundingRect = boundingRect.UnionRect(rect);
    }
    // The index breaks ties between equal tops, which makes the order fully determined.
    std::sort(indicesByTop.begin(), indicesByTop.end(),
        [&](int a, int b) { return std::pair(rects[a].Top, a) < std::pair(rects[b].Top, b); });
}

void CRleImagesCutter::Cut(CArray<CRLEImage>& images) const
{
    // Taken first: an image of another format must not leave unwritten results behind.
    const CPtr<const IRLEImageReader> reader = source->GetRleReader();
    // The caller's array may already hold images, so results are addressed from this offset.
    const int firstImage = images.Size();
    createImages(images);

    // Declared before the tree so that it is destroyed after it, once the tree has let go of its
    // nodes.
    const CNode::CPool pool(NodePageSize);
    CTree tree;
    const int* next = indicesByTop.begin();
    for (int y = boundingRect.Top; y < boundingRect.Bottom; ++y) {
        for (; next != indicesByTop.end() && rects[*next].Top == y; ++next) {
            tree.Insert(std::make_unique<CNode>(rects[*next], images[firstImage + *next].GetDataRW()->Entries()));
        }
        // The temporary line lives until the end of this statement, so the pointer into it holds
        // for the whole call.
        distributeLine(CRleLine(*reader, y).Get().data(), y, tree);
    }
}

void CRleImagesCutter::createImages(CArray<CRLEImage>& images) const
{
    images.Grow(images.Size() + rects.Size());
    for (const CRect& rect : rects) {
        // The real number of entries is known only after the pass, so room is made for the worst
        // case on each line.
        const int capacity = MaxLineEntries(rect.Width()) * rect.Height();
        images.Add(CRLEImage(CRLEImageData::Create(capacity, rect.Height(), rect.Width())));
    }
}
