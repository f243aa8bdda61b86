/*
 * Checks run-length images with margins, whose paddings add up when one is wrapped in another, and
 * the two iterators that walk strokes and line ends. The iterators are held to the same expected
 * sequence, one over an RLE image and one over an image that lends its lines.
 */
#include "ImageSupport.h"
#include "RleStrokesIterators.h"

#include <Folion/ImageModels/RleImageWithPadding.h>

using namespace Folion;
using namespace Testing;

namespace {

TEST(RleImageWithPadding, ThePaddedImageHasWhiteMargins)
{
    const CPixels pixels = CPixels::Draw({"#.##", "...#"});
    // Paddings add up side by side: left 4 - 1 = 3, top 0 + 1 = 1, right 1 + 1 = 2, bottom 1 - 1 =
    // 0. With 4 by 2 pixels that makes 9 by 3.
    const CRleImageWithPadding padded(CRleImageWithPadding(pixels.ToRle(), 4, 0, 1, 1), -1, 1, 1, -1);
    EXPECT_EQ(padded.GetPaddedImageSize(), (CSize{9, 3}));
    const auto image = padded.CreatePaddedImage(200);
    EXPECT_EQ(CPixels::Of(image), CPixels::Draw({".........", "...#.##..", "......#.."}));
    EXPECT_EQ(image->GetInfo().Resolution(), 200);
    // A cut has room to spare after its last line.
    EXPECT_EQ(CPixels::Of(CRleImageWithPadding(pixels.ToRle().CutRect({0, 0, 3, 2})).CreatePaddedImage(200)),
        CPixels::Draw({"#.#", "..."}));
}

TEST(RleImageWithPadding, ImpossiblePaddingsAreRefused)
{
    const CRleImageWithPadding padded(CPixels::Draw({"#"}).ToRle(), 1, 1, 1, 1);
    EXPECT_THAT(ErrorOf([&] { CRleImageWithPadding(padded.GetImage(), 0, 0, 0, -1); }),
        testing::StartsWith("InternalError RleImageWithPadding"));
    // Negative steps are fine while the sum is not: left ends at 0, but top at 1 - 2 = -1.
    EXPECT_THAT(
        ErrorTextOf([&] { CRleImageWithPadding(padded, -1, -2, -2, -2); }), testing::HasSubstr("top padding -1"));
    EXPECT_INTERNAL_ERROR(CRleImageWithPadding(padded, INT_MAX, 0, 0, 0));
    // The width would be 1 + 1 + 1 + 32764 = 32767, which is already too much.
    EXPECT_INTERNAL_ERROR(CRleImageWithPadding(padded, 0, 0, 32764, 0).GetPaddedImageSize());
    EXPECT_INTERNAL_ERROR(CRleImageWithPadding(padded, 0, 65536, 0, 0).CreatePaddedImage(300));
    EXPECT_INTERNAL_ERROR(CRleImageWithPadding(CRLEImage()).GetPaddedImageSize());
}

void expectWalk(IRleStrokesIterator&& iterator, const CPixels& pixels)
{
    int y = 0;
    for (const Image::CRleStroke entry : pixels.Entries()) {
        ASSERT_NE(iterator.Current(), nullptr);
        EXPECT_EQ(*iterator.Current(), entry);
        EXPECT_EQ(iterator.GetLineIndex(), y);
        // A line end still belongs to the line it closes, so the index moves on only after it.
        y += entry.IsLineEnd() ? 1 : 0;
        iterator.Next();
    }
    EXPECT_EQ(iterator.Current(), nullptr);
}

TEST(RleStrokesIterators, BothVisitEveryStrokeAndLineEnd)
{
    for (const CPixels& pixels : {CPixels::Draw({"####..###", ".........", "........#"}), CPixels{5, 0, {}}}) {
        const CRLEImage rle = pixels.ToRle();
        expectWalk(CRLEImageRleStrokesIterator(rle), pixels);
        const auto image = New<CWatchedImage>(pixels);
        expectWalk(CIImageRleStrokesIterator(image), pixels);
        // The iterator was a temporary and is gone by now, so each line it borrowed, one per row,
        // must have been given back.
        EXPECT_EQ(std::ssize(image->Lent), pixels.Height);
        EXPECT_EQ(image->Released, image->Lent);
    }
}

TEST(RleStrokesIterators, NeedABilevelImage)
{
    const CRLEImage empty;
    const CRLEImageRleStrokesIterator iterator(empty);
    // An empty image passes the constructor and fails on first use, whereas the gray image below
    // is refused at construction.
    EXPECT_INTERNAL_ERROR(iterator.Current());
    EXPECT_INTERNAL_ERROR(CIImageRleStrokesIterator(CPixels::Draw({"#"}).ToImage(TFormat::Gray)));
}

} // namespace
