/*
 * Builds run-length images, each in one allocated block, and cuts rectangles out of them. Each
 * block comes from Create, which sets only the words around the entries; the constructor,
 * Duplicate and CutRect then write the entries themselves. The constructor checks the lines it is
 * given, and CutRect later walks them without testing them again.
 */
#include "LineChecks.h"

#include <Basalt/Conversions.h>
#include <Image/RLEImage.h>

#include <cstring>

using namespace Image;

namespace {

// Makes an overrun easy to spot in a memory dump.
constexpr CRleStroke GuardWord{0x5AFE, 0x600D};

} // namespace

CPtr<CRLEImageData> CRLEImageData::Create(int capacity, int height, int width)
{
    RequireImageSize(width, height);
    Require(capacity >= height, "the capacity {} is too small for the ends of {} lines", capacity, height);
    // The two extra entries are the line end in front and the guard word behind, so a capacity of
    // 10 takes room for 12.
    void* block = Allocate(sizeof(CRLEImageData) + (static_cast<std::size_t>(capacity) + 2) * sizeof(CRleStroke));
    CRLEImageData* data = ::new (block) CRLEImageData(capacity, height, width);
    data->Entries()[-1] = RleLineEnd;
    data->Entries()[capacity] = GuardWord;
    return data;
}

CPtr<CRLEImageData> CRLEImageData::Duplicate() const
{
    CPtr<CRLEImageData> copy = Create(capacity, height, width);
    std::memcpy(copy->Entries(), Entries(), capacity * sizeof(CRleStroke));
    return copy;
}

CRLEImage::CRLEImage(int width, int height, std::span<const CRleStroke> lines) :
    data(CRLEImageData::Create(CheckedInt(std::ssize(lines)), height, width))
{
    RequireNoMoreEntries(CheckLines(lines, height, 0, width, [](int, CStrokes) {}));
    std::copy(lines.begin(), lines.end(), data->Entries());
}

CRLEImage CRLEImage::CutRect(const CRect& rect) const
{
    RequireRectInside(rect, Size());
    if (rect.IsEmpty()) {
        return {};
    }
    const CRleStroke* from = FirstLine();
    for (int y = 0; y < rect.Top; ++y) {
        from = SkipLine(from);
    }
    // Clipping adds no strokes, so the source's capacity is a bound as well. Ten rows of width 100
    // need at most 51 * 10 = 510 entries, or fewer if the source has less room.
    const int capacity = std::min(MaxLineEntries(rect.Width()) * rect.Height(), data->Capacity());
    CPtr<CRLEImageData> cut = CRLEImageData::Create(capacity, rect.Height(), rect.Width());
    const CRleStroke* end = CopyRleLinesClipped(from, rect.Left, rect.Right, cut->Entries(), -rect.Left, rect.Height());
    Require(end - cut->Entries() <= capacity, "the cut has more than its {} entries", capacity);
    return CRLEImage(std::move(cut));
}
