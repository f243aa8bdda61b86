/*
 * Checks gradient images and the images derived from a page against CNaiveGradient and simple
 * pixel rules. Random pages are tried in both directions, for the strokes and for the sum kept
 * with each. The page tests then compare pointers, which shows that a derived image is made once
 * and shared, also when several threads ask for it at the same time.
 */
#include "RasterSupport.h"

#include <Folion/Objects/PageObjects.h>

#include <thread>

namespace Testing {

using namespace Folion;

namespace {

// Collects the value of each stroke record in row y, in the order of the line, to be compared with
// the expected sums of that row.
std::vector<int> sumsOf(const CGradientRleImage& image, int y)
{
    std::vector<int> sums;
    for (const CGradientRleImageStrokeData record : image.GetGradientRleImageData().GetLine(y)) {
        sums.push_back(record.Value);
    }
    return sums;
}

} // namespace

TEST(GradientRleImage, HoldsTheStrongEdgesAndTheirSums)
{
    CRandomImages random(3);
    for (int trial = 0; trial < 60; ++trial) {
        // Some pages are black and white.
        const CPixels gray = trial % 3 == 0 ? random.Pixels() : random.Pixels(TFormat::Gray);
        // Black and white pixels are 0 or 1, so they are scaled to 0 or 255 to be used as a gray
        // image.
        const CPixels darkness = trial % 3 != 0
            ? gray
            : CPixels::Make(gray.Width, gray.Height, [&](int x, int y) { return gray.At(x, y) * 255; });
        for (const bool isVertical : {false, true}) {
            SCOPED_TRACE(testing::PrintToString(darkness) + (isVertical ? " vertically" : " horizontally"));
            const CNaiveGradient expected(darkness, isVertical, CGradientRleImage::GradientThreshold);
            const CGradientRleImage image(*darkness.ToImage(TFormat::Gray, 150),
                isVertical ? TGradientDirection::Vertical : TGradientDirection::Horizontal);
            EXPECT_EQ(CPixels::Of(image.GetImage()), expected.Strokes);
            // The size and the resolution of 150 must carry over from the source image.
            EXPECT_EQ(image.GetImage()->GetInfo(), (Image::CImageInfo{gray.Width, gray.Height, 150, 150}));
            for (int y = 0; y < gray.Height; ++y) {
                EXPECT_EQ(sumsOf(image, y), expected.Sums[y]) << "row " << y;
            }
        }
    }
    const CGradientRleImage image(*CPixels::Draw({"#"}).ToImage(TFormat::Gray), TGradientDirection::Horizontal);
    // The image has a single row, so row 1 is already outside.
    EXPECT_INTERNAL_ERROR(image.GetGradientRleImageData().GetLine(1));
    // The gradient takes gray images only; the format that ToImage gives by default is refused.
    EXPECT_INTERNAL_ERROR(CGradientRleImage(*CPixels::Draw({"#"}).ToImage(), TGradientDirection::Vertical));
}

TEST(PageObjects, DeriveTheirImagesOnce)
{
    const CPixels gray = CPixels::Make(9, 5, [](int x, int y) { return (x * 40 + y * 7) % 256; });
    const CPtr<Image::IImage> image = gray.ToImage(TFormat::Gray, 240);
    const CPtr<Scrivant::IPageObjects> page = Scrivant::CreatePageObjects(image);
    EXPECT_EQ(page->GetPageImage(), image.Ptr());
    EXPECT_EQ(page->GetResolution(), 240);
    EXPECT_EQ(page->GetExtractionContext()->Resolution(), 240);
    const Scrivant::IDerivedPageImages& derived = page->GetDerivedImages();
    // Values above 127 become set pixels: (3, 1) has 120 + 7 = 127 and stays clear, while (3, 2)
    // has 134 and is set.
    EXPECT_EQ(
        CPixels::Of(derived.GetBwImage()), CPixels::Make(9, 5, [&](int x, int y) { return gray.At(x, y) > 127; }));
    // Compares pointers: the second call must return the same image, not an equal one.
    EXPECT_EQ(derived.GetBwImage(), derived.GetBwImage());
    EXPECT_EQ(CPixels::Of(derived.GetHorizontalGradientImage().GetImage()),
        CNaiveGradient(gray, false, CGradientRleImage::GradientThreshold).Strokes);
    EXPECT_EQ(CPixels::Of(derived.GetVerticalGradientImage().GetImage()),
        CNaiveGradient(gray, true, CGradientRleImage::GradientThreshold).Strokes);
    EXPECT_EQ(derived.GetVerticalGradientImage().GetImage(), derived.GetVerticalGradientImage().GetImage());

    const CPtr<Image::IImage> bilevel = CPixels::Draw({"#.#"}).ToImage();
    // A page that is already black and white serves as its own black and white image, without a
    // copy.
    EXPECT_EQ(Scrivant::CreatePageObjects(bilevel)->GetDerivedImages().GetBwImage(), bilevel.Ptr());
    EXPECT_INTERNAL_ERROR(Scrivant::CreatePageObjects(nullptr));
}

} // namespace Testing

namespace Testing {

TEST(PageObjects, DeriveEachImageOnceForAllThreads)
{
    const CPtr<Scrivant::IPageObjects> page =
        Scrivant::CreatePageObjects(CRandomImages(9).Pixels(200, 100, TFormat::Gray).ToImage(TFormat::Gray));
    // Sized before the threads start, so each can write its own element without a lock.
    std::vector<const Image::IImage*> seen(8);
    std::vector<std::thread> threads;
    for (std::size_t index = 0; index < seen.size(); ++index) {
        // The index is captured by value, because the loop goes on changing it while the thread
        // runs.
        threads.emplace_back([&, index] {
            const Scrivant::IDerivedPageImages& derived = page->GetDerivedImages();
            // Even threads ask for the vertical gradient and odd ones for the black and white
            // image, so four threads compete for each.
            seen[index] = index % 2 == 0 ? derived.GetVerticalGradientImage().GetImage().Ptr() : derived.GetBwImage();
        });
    }
    // Joining comes before the results are read, so that the writes of the threads are complete
    // and visible.
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (std::size_t index = 2; index < seen.size(); ++index) {
        // Threads 0 and 1 give the reference for the even and the odd ones: thread 5 must have
        // seen what thread 1 saw.
        EXPECT_EQ(seen[index], seen[index % 2]);
    }
}

} // namespace Testing
