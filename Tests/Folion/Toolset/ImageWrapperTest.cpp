/*
 * Compares the image operations with a plain model that holds one value per pixel: random images
 * go through an operation, and the result has to equal the same step done on CPixels. Other tests
 * fix the edge cases, the refused arguments, the memory used and the rows borrowed from a source.
 * Rectangles are left, top, right, bottom, with right and bottom excluded. A converter handed from
 * one operation to the next collects their changes of coordinates, so a rectangle can be mapped to
 * the last image and back.
 */
#include "ImageSupport.h"

#include <Toolset/ImageWrapper.h>

#include <thread>

using namespace Folion;
using namespace Image;
using namespace Testing;

namespace {

// One colour in the forms the formats need: 0x1E140A packs the same 30, 20 and 10, with the first
// component in the lowest byte. On a bilevel image it fills with black.
constexpr CColorValue Dark{{10, 20, 30}, 200, 0, 0x1E140A};

TEST(ImageWrapper, PaddingAndCutsAgreeWithPixels)
{
    CRandomImages random;
    for (int round = 0; round < 600; ++round) {
        const TFormat format = AllFormats[round % 3];
        const CColorValue& fill = round % 2 == 0 ? WhiteColor : Dark;
        const CPixels pixels = random.Pixels(format);
        const CPtr<IImage> image = pixels.ToImage(format, 150);

        const int margins[] = {random.Int(0, 2), random.Int(0, 2), random.Int(0, 2), random.Int(0, 2)};
        const auto padded = PadImage(image, margins[0], margins[1], margins[2], margins[3], fill, nullptr);
        // The margins widen the image's rectangle, so the expected result is a cut that reaches
        // outside and takes the fill there.
        const CRect outer{-margins[0], -margins[1], pixels.Width + margins[2], pixels.Height + margins[3]};
        ASSERT_EQ(CPixels::Of(padded), pixels.Cut(outer, PixelOf(fill, format)));
        EXPECT_EQ(padded->GetInfo().Resolution(), 150);

        const CRect rect = random.Rect(pixels.Rect());
        ASSERT_EQ(CPixels::Of(CutImageRect(image, rect, nullptr)), pixels.Cut(rect));

        // The region may reach outside the image on any side.
        const CPixels mask = random.Pixels();
        const CPoint offset{random.Int(-8, 12), random.Int(-8, 12)};
        const CPtr<IRegion> region = mask.ToRegion(offset);
        const CRect bounds = region->GetBoundingRect();
        // The mask is placed in the image's coordinates, so a negative offset pushes part of it
        // off the image. The masked copy keeps the image's size, and the cut to the region's
        // bounds adds fill for what lies outside.
        const CPixels masked = CPixels::Make(pixels.Width, pixels.Height, [&](int x, int y) {
            return mask.At(x - offset.X, y - offset.Y) != 0 ? pixels.At(x, y) : PixelOf(fill, format);
        });
        ASSERT_EQ(CPixels::Of(CutImage(image, region, fill)), masked.Cut(bounds, PixelOf(fill, format)));
    }
}

TEST(ImageWrapper, BilevelOperationsAgreeWithPixels)
{
    CRandomImages random;
    for (int round = 0; round < 400; ++round) {
        const CPixels a = random.Pixels();
        const CPixels b = random.Pixels(a.Width, a.Height);
        const CPtr<IImage> image = a.ToImage();
        const auto where = [&](auto isBlack) { return CPixels::Make(a.Width, a.Height, isBlack); };

        ASSERT_EQ(CPixels::Of(UniteBwImages(image, b.ToImage())),
            where([&](int x, int y) { return a.At(x, y) | b.At(x, y); }));
        // A pixel stays if its left or right neighbour is black too, so a run of one disappears
        // and longer runs are kept whole.
        ASSERT_EQ(CPixels::Of(RemoveOnePixelWideStrokes(image)),
            where([&](int x, int y) { return a.At(x, y) & (a.At(x - 1, y) | a.At(x + 1, y)); }));
        ASSERT_EQ(CPixels::Of(RemoveOnePixelHighStrokes(image)),
            where([&](int x, int y) { return a.At(x, y) & (a.At(x, y - 1) | a.At(x, y + 1)); }));
        CRect rect = random.Rect(a.Rect());
        ASSERT_EQ(CPixels::Of(ExtractRleImage(image, rect)), a.Cut(rect));
    }
}

TEST(ImageWrapper, NoMarginsAndNoRectangleMeanTheWholeImage)
{
    const CPixels pixels = CPixels::Draw({"#..", ".##"});
    const CPtr<IImage> image = pixels.ToImage();
    const auto converter = CreateCompoundConverter();
    // With no margin the same object comes back, not a copy, and the converter gets no step.
    EXPECT_EQ(PadImage(image, 0, 0, 0, 0, Dark, converter).Ptr(), image.Ptr());
    EXPECT_EQ(converter->GetCount(), 0);

    // Left 9 is beyond right 4, so the rectangle is empty. It stands for the whole image, and the
    // call writes the bounds it used back into rect.
    CRect rect{9, 1, 4, 2};
    EXPECT_EQ(CPixels::Of(ExtractRleImage(image, rect)), pixels);
    EXPECT_EQ(rect, pixels.Rect());
}

TEST(ImageWrapper, ImagesWithoutPixelsAreHandled)
{
    EXPECT_EQ(
        CPixels::Of(PadImage(CreateBwImage(0, 1, 300), 1, 0, 2, 1, Dark, nullptr)), CPixels::Draw({"###", "###"}));
    EXPECT_EQ(CPixels::Of(PadImage(CreateBwImage(0, 0, 300), 0, 2, 0, 0, Dark, nullptr)), (CPixels{0, 2, {}}));
    EXPECT_EQ(CutImage(CreateBwImage(4, 4, 300), CreateRegion(), Dark)->GetInfo(), (CImageInfo{0, 0, 300, 300}));
    EXPECT_EQ(CreateRegionFromRleImage(CreateBwImage(4, 0, 300))->GetBoundingRect(), CRect());
    EXPECT_EQ(CreateRegionFromRleImage(CreateBwImage(4, 4, 300))->GetBoundingRect(), CRect());
}

TEST(ImageWrapper, ARegionStaysInTheImagesCoordinates)
{
    const auto region =
        CreateRegionFromRleImage(CPixels::Draw({"....", "....", ".#..", "....", "..##", "...."}).ToImage());
    EXPECT_EQ(region->GetBoundingRect(), (CRect{1, 2, 4, 5}));
    EXPECT_TRUE(region->GetStrokes(3).empty());
    EXPECT_EQ(*region->GetLine(4), CRleStroke(2, 4));
}

TEST(ImageWrapper, BrokenPreconditionsAreInternalErrors)
{
    const CPtr<IImage> bilevel = CreateBwImage(4, 3, 300);
    const CPtr<IImage> gray = CreateImage(TFormat::Gray, 4, 3, 300);
    const CPtr<IImage> oblong = CreateBlankImage(TFormat::Bilevel, {4, 3, 300, 150});
    EXPECT_INTERNAL_ERROR(CreateImage(static_cast<TFormat>(3), 1, 1, 300));
    EXPECT_INTERNAL_ERROR(CreateImageTransformer(L"Image.Region"));
    EXPECT_INTERNAL_ERROR(ScaleDownTwice(nullptr, nullptr));
    EXPECT_INTERNAL_ERROR(PadImage(nullptr, 0, 0, 0, 0, Dark, nullptr));
    EXPECT_INTERNAL_ERROR(PadImage(oblong, 1, 0, 0, 0, Dark, nullptr));
    // The widened image has a limit too: 4 + 32763 = 32767 is refused, while
    // AHugeBilevelImageIsNeverExpanded reaches 32766. 65536 would vanish in 16 bits, and INT_MAX
    // would overflow the sum.
    for (const int margin : {-1, 32763, 65536, INT_MAX}) {
        EXPECT_INTERNAL_ERROR(PadImage(bilevel, margin, 1, 0, 0, Dark, nullptr));
    }
    for (const CPtr<IImage>& other :
        {CPtr<IImage>(), gray, oblong, CreateBwImage(4, 4, 300), CreateBwImage(4, 3, 200)}) {
        EXPECT_INTERNAL_ERROR(UniteBwImages(bilevel, other));
    }
    EXPECT_INTERNAL_ERROR(RemoveOnePixelWideStrokes(gray));
    EXPECT_INTERNAL_ERROR(RemoveOnePixelHighStrokes(nullptr));
    EXPECT_INTERNAL_ERROR(ExtractRleImage(gray));
    CRect outside{1, 1, 5, 2};
    EXPECT_INTERNAL_ERROR(ExtractRleImage(bilevel, outside));
    EXPECT_INTERNAL_ERROR(CutImageRect(gray, outside, nullptr));
}

TEST(ImageWrapper, AMarkFoundAfterFourChangesMapsBackOntoItself)
{
    CRandomImages random;
    for (int round = 0; round < 100; ++round) {
        const CRect mark = random.Rect({40, 30, 80, 60});
        const CPixels page = CPixels::Make(120, 90, [&](int x, int y) {
            return mark.Includes({x, y, x + 1, y + 1}) ? 255 : 0;
        });
        const CSize size{random.Int(40, 120), random.Int(30, 90)};
        const auto converter = CreateCompoundConverter();
        CPtr<const IImage> image = StretchImage(page.ToImage(TFormat::Gray), size, 100, 100, converter);
        // The cut cannot clip the mark: the mark's left is at least 40 of 120, a third of the
        // width, so at least 13 after stretching to the smallest width 40, and the cut starts at 9
        // at most. The other sides have room in the same way.
        image = CutImageRect(image, {random.Int(0, 9), random.Int(0, 7), size.Width - 3, size.Height - 2}, converter);
        image = PadImage(image, random.Int(0, 9), 5, 1, 2, WhiteColor, converter);
        image = ScaleDownTwice(image, converter);

        const CRect found = CPixels::Of(image).ToRegion()->GetBoundingRect();
        const CRect mapped = converter->ToTarget(mark);
        // A pixel that the mark barely touches may round to white.
        EXPECT_TRUE(mapped.Includes(found));
        EXPECT_TRUE((CRect{found.Left - 1, found.Top - 1, found.Right + 1, found.Bottom + 1}.Includes(mapped)));

        // Each edge moves outward by less than one pixel of the last image.
        const int lossX = (2 * page.Width + size.Width - 1) / size.Width;
        const int lossY = (2 * page.Height + size.Height - 1) / size.Height;
        const CRect back = converter->ToSource(mapped);
        EXPECT_TRUE(back.Includes(mark));
        EXPECT_TRUE(
            (CRect{mark.Left - lossX, mark.Top - lossY, mark.Right + lossX, mark.Bottom + lossY}.Includes(back)));
    }
}

// A thousand million pixels would take 128 MB as bits.
TEST(ImageWrapper, AHugeBilevelImageIsNeverExpanded)
{
    CCountingManager memory;
    // The images below are declared after the switcher, so they are freed while it is still in
    // force, and the counting manager outlives both.
    const CMemoryManagerSwitcher switcher(&memory);
    const CPtr<const IImage> frame = PadImage(CreateBwImage(32760, 32760, 300), 3, 3, 3, 3, BlackColor, nullptr);
    // The frame is symmetric, so uniting it with its transposed copy gives the frame again.
    const CPtr<IImage> turned = ApplyImageTransformer(frame, L"Image.BWImageTransposingTransformer", nullptr, nullptr);
    const CPtr<IImage> inner = CutImage(UniteBwImages(frame, turned), CreateRegion({1, 1, 32765, 32765}), WhiteColor);
    // The black border starts at 32760 + 3 = 32763. The region cut off one column, so here it
    // starts at 32762, the third of the four columns.
    EXPECT_EQ(CPixels::Of(CutImageRect(inner, {32760, 32761, 32764, 32764}, nullptr)),
        CPixels::Draw({"..##", "####", "####"}));
    EXPECT_LT(memory.LargestBlock, 1u << 20);
}

TEST(ImageWrapper, ACutBorrowsItsOwnRowsOnly)
{
    const auto image = New<CWatchedImage>(CRandomImages().Pixels(10, 50));
    CutImageRect(image, {2, 47, 6, 49}, nullptr);
    // Bottom 49 is excluded, so two rows are lent, and each has to be released again.
    EXPECT_THAT(image->Lent, testing::ElementsAre(47, 48));
    EXPECT_EQ(image->Released, image->Lent);
}

TEST(ImageWrapper, ThreadsShareAnImage)
{
    for (const TFormat format : AllFormats) {
        const CPixels pixels = CRandomImages().Pixels(40, 30, format);
        const CPtr<const IImage> image = pixels.ToImage(format);
        // A jthread joins in its destructor, here at the end of the pass over a format. The vector
        // is declared after pixels and image, so both still exist while the threads run.
        std::vector<std::jthread> threads;
        for (int index = 0; index < 4; ++index) {
            threads.emplace_back([&, index] {
                const CRect rect{index, index, 30, 30};
                EXPECT_EQ(CPixels::Of(CutImageRect(image, rect, CreateCompoundConverter())), pixels.Cut(rect));
            });
        }
    }
}

} // namespace
