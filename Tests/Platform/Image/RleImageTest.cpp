/*
 * Checks the functions on run-length lines and the image class that stores such lines. A stroke
 * covers the columns from Start up to but not including End, and RleLineEnd closes each line.
 * Random pictures serve as the model for intersection, union, clipping and cutting, while fixed
 * lines probe the greatest columns, shared storage and malformed input.
 */
#include "ImageSupport.h"

using namespace Image;
using namespace Testing;

namespace {

TEST(RleLines, IntersectionAndUnionAgreeWithPixels)
{
    CRandomImages random;
    for (int round = 0; round < 2000; ++round) {
        const int width = random.Int(1, 20);
        const CPixels a = random.Pixels(width, 1);
        const CPixels b = random.Pixels(width, 1);
        const CEntries both = CPixels::Make(width, 1, [&](int x, int) { return a.At(x, 0) & b.At(x, 0); }).Entries();
        const CEntries either = CPixels::Make(width, 1, [&](int x, int) { return a.At(x, 0) | b.At(x, 0); }).Entries();

        // Room for the fullest possible line, as the functions write through a bare pointer and
        // are given no length.
        CEntries line(MaxLineEntries(width));
        // The function returns the position after the line end it wrote, which closes the range.
        // The temporary entry lists live until the whole expression is done, so the pointers into
        // them stay valid.
        ASSERT_EQ(CEntries(line.data(), IntersectRleLines(a.Entries().data(), b.Entries().data(), line.data())), both);
        ASSERT_EQ(CEntries(line.data(), UniteRleLines(a.Entries().data(), b.Entries().data(), line.data())), either);
    }
}

TEST(RleLines, ClippedCopyShiftsEitherWay)
{
    CRandomImages random;
    for (int round = 0; round < 1000; ++round) {
        const CPixels pixels = random.Pixels();
        const int left = random.Int(0, pixels.Width);
        const int right = random.Int(left, pixels.Width);
        // Never below -left, so that the clipped line does not start at a negative column.
        const int shift = random.Int(-left, 5);
        const int count = random.Int(0, pixels.Height);
        const CEntries expected =
            pixels.Cut({left, 0, right, count}).Cut({-left - shift, 0, right - left, count}).Entries();

        CEntries lines(expected.size());
        // The returned position must be the end of the expected entries, so for a count of 0
        // nothing is written.
        EXPECT_EQ(CopyRleLinesClipped(pixels.Entries().data(), left, right, lines.data(), shift, count),
            lines.data() + lines.size());
        ASSERT_EQ(lines, expected);
    }
}

TEST(RleLines, TheLastColumnIsNotTakenForTheLineEnd)
{
    const CEntries a{{32760, 32766}, RleLineEnd};
    const CEntries b{{0, 32761}, {32765, 32766}, RleLineEnd};
    CRleStroke line[4];
    // The first stroke of b overlaps a in column 32760, and its second lies within a, so all three
    // merge into one.
    EXPECT_EQ(CEntries(line, UniteRleLines(a.data(), b.data(), line)), (CEntries{{0, 32766}, RleLineEnd}));
    EXPECT_EQ(CEntries(line, IntersectRleLines(a.data(), b.data(), line)),
        (CEntries{{32760, 32761}, {32765, 32766}, RleLineEnd}));
    // The clip begins at 32762 and its right edge lies past the stroke, whose end becomes 32766 -
    // 32762 = 4.
    EXPECT_EQ(
        CEntries(line, CopyRleLinesClipped(a.data(), 32762, 32767, line, -32762, 1)), (CEntries{{0, 4}, RleLineEnd}));
}

TEST(RleImage, CutRectAgreesWithPixels)
{
    CRandomImages random;
    for (int round = 0; round < 500; ++round) {
        const CPixels pixels = random.Pixels();
        // Every tenth round cuts the whole image, the case in which sharing the source's storage
        // would be tempting.
        const CRect rect = round % 10 == 0 ? pixels.Rect() : random.Rect(pixels.Rect());
        const CRLEImage image = pixels.ToRle();
        const CRLEImage cut = image.CutRect(rect);
        ASSERT_EQ(CPixels::Of(cut), pixels.Cut(rect));
        // Even a cut of the whole image has storage of its own.
        EXPECT_NE(cut.GetData(), image.GetData());
        EXPECT_EQ(
            cut.GetData()->Capacity(), std::min<int>((rect.Width() + 3) / 2 * rect.Height(), pixels.Entries().size()));
        // An entry before the first line also holds a line end.
        EXPECT_EQ(cut.FirstLine()[-1], RleLineEnd);
    }
}

TEST(RleImage, CutRectChecksItsRectangle)
{
    const CRLEImage image = CPixels::Draw({"#.#", ".#."}).ToRle();
    // Empty rectangles on the far edges are allowed, as long as no side lies outside the image.
    EXPECT_TRUE(image.CutRect({3, 0, 3, 2}).IsEmpty());
    EXPECT_TRUE(image.CutRect({0, 2, 3, 2}).IsEmpty());
    // Four rectangles reach one step past an edge each; in the last two the right side lies before
    // the left or the bottom above the top.
    for (const CRect& rect :
        {CRect{-1, 0, 1, 1}, {0, -1, 1, 1}, {0, 0, 4, 1}, {0, 0, 1, 3}, {2, 0, 1, 1}, {0, 1, 1, 0}}) {
        EXPECT_INTERNAL_ERROR(image.CutRect(rect));
    }
    EXPECT_INTERNAL_ERROR(CRLEImage().CutRect({}));
    EXPECT_INTERNAL_ERROR(CRLEImage().Width());
}

TEST(RleImage, AWriterCopiesSharedStorage)
{
    CRLEImage image = CPixels::Draw({"#..", ".#."}).ToRle();
    const CRLEImageData* storage = image.GetData();
    // With a single holder there is nothing to protect, so the storage is written in place.
    EXPECT_EQ(image.GetDataRW(), storage);

    const CRLEImage other = image;
    // The storage is now shared, so GetDataRW has to copy it first; otherwise the change would
    // show in other as well.
    image.GetDataRW()->Entries()[0].End = 3;
    EXPECT_EQ(other.GetData(), storage);
    EXPECT_EQ(CPixels::Of(other), CPixels::Draw({"#..", ".#."}));
    EXPECT_EQ(CPixels::Of(image), CPixels::Draw({"###", ".#."}));
}

TEST(RleImage, IllFormedLinesAreRefusedAtEveryEntrance)
{
    // In turn: nothing at all, a missing line end, an empty stroke, a negative start, an end past
    // the width of 8, strokes that touch, strokes out of order, a start of 32767 that is not a
    // proper line end, and a second line where the height is 1.
    const CEntries lines[] = {{}, {{0, 2}}, {{2, 2}, RleLineEnd}, {{-1, 2}, RleLineEnd}, {{0, 9}, RleLineEnd},
        {{0, 2}, {2, 4}, RleLineEnd}, {{5, 6}, {0, 2}, RleLineEnd}, {{32767, 0}}, {RleLineEnd, RleLineEnd}};
    const CImageInfo info{8, 1, 300, 300};
    for (const CEntries& line : lines) {
        SCOPED_TRACE(testing::PrintToString(line));
        EXPECT_INTERNAL_ERROR(CRLEImage(8, 1, line));
        EXPECT_INTERNAL_ERROR(CreateImageFromStrokes(info, line));
        // The callback writes the line into the image's own buffer and returns where it stopped,
        // so the check has to come after the writing.
        EXPECT_INTERNAL_ERROR(WriteRleLines(*CreateBlankImage(TFormat::Bilevel, info),
            [&](int, CRleStroke* to) { return std::copy(line.begin(), line.end(), to); }));
    }
}

} // namespace
