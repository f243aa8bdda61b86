/*
 * Compares raster measurement and object extraction with slow pixel-by-pixel answers on random
 * pictures, and with hand-counted answers on drawn ones. Components and objects are matched with
 * the naive parts by index, so their order is checked as well as their content. Both random tests
 * draw their pictures through one generator that lives for the whole test, so a trial depends on
 * the draws before it.
 */
#include "RasterSupport.h"

#include <Folion/Objects/ObjectsExtraction.h>

namespace Testing {

using namespace Folion;

namespace {

// Counts the runs of rows directly and those of columns as the rows of the transposed picture. The
// initializer goes by position: black pixels, holes, row runs, column runs, longest row run,
// longest column run.
CRasterProperties naiveProperties(const CPixels& pixels)
{
    const std::vector<int> rows = NaiveRuns(pixels);
    const std::vector<int> columns = NaiveRuns(pixels.Transposed());
    const int black = static_cast<int>(std::ranges::count(pixels.Values, 1));
    return {black, NaiveHoles(pixels), static_cast<int>(rows.size()), static_cast<int>(columns.size()),
        static_cast<std::int16_t>(rows.empty() ? 0 : std::ranges::max(rows)),
        static_cast<std::int16_t>(columns.empty() ? 0 : std::ranges::max(columns))};
}

// With a ring of white around them, so that the edge does not close holes.
CPixels randomPixels(CRandomImages& random)
{
    const CPixels inner = random.Pixels();
    return inner.Cut({-1, -1, inner.Width + 1, inner.Height + 1});
}

// Small rasters for most trials, and after them larger ones, in which the parts that rows start join many rows
// further down, several at once and in any order.
CPixels trialPixels(CRandomImages& random, int trial, int smallTrials)
{
    // The size depends on the trial number alone: with smallTrials at 300, trials 0 to 299 are
    // small and 300 onwards are large. Among the small ones, odd trials get the white ring and
    // even ones may have black at the edge.
    if (trial >= smallTrials) {
        return random.Pixels(random.Int(25, 64), random.Int(17, 48));
    }
    return trial % 2 == 0 ? random.Pixels() : randomPixels(random);
}

} // namespace

TEST(Raster, MeasuresAsPixelByPixel)
{
    CRandomImages random;
    for (int trial = 0; trial < 340; ++trial) {
        const CPixels pixels = trialPixels(random, trial, 300);
        SCOPED_TRACE(testing::PrintToString(pixels));
        // The offset may be negative. It must move the rectangles of the components and leave the
        // properties as they are, which is why the properties are compared without it.
        const CPoint offset{random.Int(-5, 5), random.Int(-5, 5)};
        const CPtr<CRasterObjectInfo> info = MeasureRaster(pixels.ToRle(), offset);
        EXPECT_EQ(info->Properties, naiveProperties(pixels));
        const std::vector<CNaivePart> parts = NaiveParts(pixels, 1, true);
        // A fatal check, since the loop uses the same index into both lists.
        ASSERT_EQ(info->Components.Size(), std::ssize(parts));
        for (int index = 0; index < info->Components.Size(); ++index) {
            EXPECT_EQ(info->Components[index].Rect.ToRect(), parts[index].Bounds().Shifted(offset.X, offset.Y));
            EXPECT_EQ(info->Components[index].BlackCount, std::ssize(parts[index].Pixels));
        }
    }
}

TEST(Raster, MeasuresARectangleOfAnImage)
{
    const CPixels pixels = CPixels::Draw({
        "........",
        ".#####..",
        ".#...#.#",
        ".#####.#",
    });
    // Right and bottom are exclusive: the rectangle covers columns 1 to 7 and rows 1 to 3. The
    // components' rectangles below are in coordinates of the image, not of this rectangle.
    const CPtr<CRasterObjectInfo> info = MeasureRaster(*pixels.ToImage(), {1, 1, 8, 4});
    // Black is 5 + 3 + 6 = 14, with one hole in the frame. The rows hold 1 + 3 + 2 = 6 runs, and
    // columns 1 to 5 and 7 hold 1 + 2 + 2 + 2 + 1 + 1 = 9. The longest are 5 across and 3 down.
    EXPECT_EQ(info->Properties, (CRasterProperties{14, 1, 6, 9, 5, 3}));
    ASSERT_EQ(info->Components.Size(), 2);
    EXPECT_EQ(info->Components[0].Rect.ToRect(), (CRect{1, 1, 6, 4}));
    EXPECT_EQ(info->Components[1].Rect.ToRect(), (CRect{7, 2, 8, 4}));
    // An empty rectangle is valid input and measures as all zeros.
    EXPECT_EQ(MeasureRaster(*pixels.ToImage(), {2, 2, 2, 2})->Properties, CRasterProperties{});
}

TEST(ObjectsExtraction, FindsTheComponentsWithTheirHoles)
{
    const CPtr<IObjectsExtraction> service = CreateObject<IObjectsExtraction>(L"Folion.ObjectsExtraction");
    const CExtractionContext context(200);
    const CPtr<const IObjectsExtractor> extractor = service->CreateExtractor(&context);
    CRandomImages random(5);
    // The last object's image, which must outlive its extraction.
    CPtr<const Image::IImage> kept;
    CPixels keptPixels;
    for (int trial = 0; trial < 130; ++trial) {
        // Trials from 100 on are past the small ones of trialPixels too, so the last 30 are large.
        const CPixels pixels = trial < 100 ? random.Pixels() : trialPixels(random, trial, 100);
        SCOPED_TRACE(testing::PrintToString(pixels));
        const CPtr<const CExtractedObjects> objects = extractor->Extract(pixels.ToImage(), nullptr);
        if (!objects->Objects.IsEmpty()) {
            kept = objects->Objects.Last().Image;
            // The pixels are copied while the extraction is still alive, to be compared with the
            // image after the loop, when its objects are gone.
            keptPixels = CPixels::Of(kept);
        }
        const std::vector<CNaivePart> parts = NaiveParts(pixels, 1, true);
        ASSERT_EQ(objects->Objects.Size(), std::ssize(parts));
        for (int index = 0; index < objects->Objects.Size(); ++index) {
            const CExtractedObject& object = objects->Objects[index];
            // Holds this part alone, so a neighbour reaching into its rectangle must not appear in
            // the object's image or count in its properties.
            const CPixels own = PartPixels(parts[index]);
            EXPECT_EQ(object.Rect, parts[index].Bounds());
            EXPECT_EQ(CPixels::Of(object.Image), own);
            EXPECT_EQ(object.Image->GetInfo().XResolution, 200);
            EXPECT_EQ(object.Properties, naiveProperties(own));
            EXPECT_EQ(object.HolesCount(), NaiveHoles(own));
        }
    }
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(CPixels::Of(kept), keptPixels);
    // Rows run from 0 to Height - 1, so Height is the first one to be refused.
    EXPECT_INTERNAL_ERROR(kept->GetRleReader()->GetStrokes(kept->GetInfo().Height));
    EXPECT_INTERNAL_ERROR(service->CreateExtractor(nullptr));
    EXPECT_INTERNAL_ERROR(extractor->Extract(nullptr, nullptr));
    EXPECT_INTERNAL_ERROR(CExtractionContext(-1));
}

TEST(ObjectsExtraction, KeepsToTheArea)
{
    const CPixels pixels = CPixels::Draw({
        "###.##",
        "#.#.##",
        "###...",
    });
    // The area is columns 0 to 3. The block in columns 4 and 5 lies wholly outside it, which
    // leaves the ring with its one white pixel in the middle.
    const CPtr<Image::IRegion> area = CPixels::Draw({"####..", "####..", "####.."}).ToRegion();
    const CExtractionContext context(300);
    const CPtr<const CExtractedObjects> objects = CreateObject<IObjectsExtraction>(L"Folion.ObjectsExtraction")
                                                      ->CreateExtractor(&context)
                                                      ->Extract(pixels.ToImage(), area);
    ASSERT_EQ(objects->Objects.Size(), 1);
    EXPECT_EQ(objects->Objects[0].Rect, (CRect{0, 0, 3, 3}));
    EXPECT_EQ(objects->Objects[0].HolesCount(), 1);
}

} // namespace Testing
