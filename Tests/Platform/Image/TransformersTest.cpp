/*
 * Checks the image transformers, which are created by name and run through one helper, against
 * results computed pixel by pixel. For stretching, share gives the weight of a source pixel along
 * one side, mean sums the weighted bytes and stretched builds the expected picture from them.
 * Halving and colour conversion are held against numbers worked out by hand, transposition against
 * the transposed pixels.
 */
#include "ImageSupport.h"

#include <cmath>

using namespace Image;
using namespace Testing;

namespace {

CPtr<IImage> transform(
    const wchar_t* name, const IImage* image, const IParams* params, ICompoundCoordinatesConverter* converter = nullptr)
{
    return CreateObject<IImageTransformer>(name)->Transform(image, params, converter);
}

CPtr<IImage> stretch(const IImage* image, CSize size)
{
    const auto params = CreateObject<IStretchParams>(L"Image.StretchParams");
    // The resolutions 70 and 80 are unrelated to the size, so they must turn up unchanged in the
    // result.
    params->SetTarget(size, 70, 80);
    return transform(L"Image.StretchTransformer", image, params);
}

// The share of a source pixel in a target pixel, along one side.
double share(int source, int sourceSize, int target, int targetSize)
{
    const double scale = static_cast<double>(sourceSize) / targetSize;
    // When shrinking, the weight is the overlap of the source pixel with the stretch of source the
    // target pixel covers. From 3 to 2 the scale is 1.5: target 0 takes 2/3 of pixel 0 and 1/3 of
    // pixel 1, so 0 and 90 give 30.
    if (targetSize <= sourceSize) {
        return std::max(0.0, std::min(source + 1.0, (target + 1) * scale) - std::max(source + 0.0, target * scale))
            / scale;
    }
    // When enlarging, the centre of the target pixel is mapped into the source and the two nearest
    // pixels share by distance. From 3 to 6, target 1 lands at 1.5 * 0.5 - 0.5 = 0.25 and takes
    // 3/4 and 1/4. The clamp makes positions past the outer centres repeat the edge pixel.
    return std::max(0.0, 1 - std::abs(std::clamp((target + 0.5) * scale - 0.5, 0.0, sourceSize - 1.0) - source));
}

// The mean of one of the pixels' bytes, rounded with halves up.
int mean(const CPixels& pixels, int byte, int factor, CSize size, int x, int y)
{
    double sum = 0;
    for (int row = 0; row < pixels.Height; ++row) {
        const double rowShare = share(row, pixels.Height, y, size.Height);
        for (int column = 0; rowShare > 0 && column < pixels.Width; ++column) {
            // The shift binds more loosely than the product and more tightly than &, so this picks
            // out one byte of the pixel.
            sum += (pixels.At(column, row) >> 8 * byte & 0xFF) * factor * rowShare
                * share(column, pixels.Width, x, size.Width);
        }
    }
    // The small extra lifts sums that should end in exactly one half but come out slightly below
    // it in floating point.
    return static_cast<int>(sum + 0.5 + 1e-7);
}

CPixels stretched(const CPixels& pixels, TFormat format, CSize size)
{
    return CPixels::Make(size.Width, size.Height, [&](int x, int y) {
        if (format == TFormat::Bilevel) {
            // Black pixels count as 255. A half-black area gives 127.5, rounded to 128, and 128 /
            // 128 makes it black; anything up to 127 becomes white.
            return mean(pixels, 0, 255, size, x, y) / 128;
        }
        int value = 0;
        for (int byte = 0; byte < BytesPerPixel(format); ++byte) {
            // The bytes are averaged apart and put back in their places, so no carry runs from one
            // channel into the next.
            value |= mean(pixels, byte, 1, size, x, y) << 8 * byte;
        }
        return value;
    });
}

TEST(Transformers, StretchAveragesAndInterpolates)
{
    const CPtr<IImage> ramp = CPixels{3, 1, {0, 90, 240}}.ToImage(TFormat::Gray);
    EXPECT_EQ(CPixels::Of(stretch(ramp, {2, 1})), (CPixels{2, 1, {30, 190}}));
    EXPECT_EQ(CPixels::Of(stretch(ramp, {6, 1})), (CPixels{6, 1, {0, 23, 68, 128, 203, 240}}));

    CRandomImages random;
    for (int round = 0; round < 150; ++round) {
        const TFormat format = AllFormats[round % 3];
        const CPixels pixels = random.Pixels(format);
        // The first three rounds, one for each format, keep the size and must give the picture
        // back. Later sizes may be zero on either side.
        const CSize size = round < 3 ? pixels.Rect().Size() : CSize{random.Int(0, 30), random.Int(0, 20)};
        const CPtr<IImage> result = stretch(pixels.ToImage(format), size);
        EXPECT_EQ(result->GetInfo(), (CImageInfo{size.Width, size.Height, 70, 80}));
        ASSERT_EQ(CPixels::Of(result), stretched(pixels, format, size));
    }
}

TEST(Transformers, StretchKeepsAColourAtTheGreatestSides)
{
    const auto black = [](int width, int height) { return CPixels().Cut({0, 0, width, height}, 255); };
    // One step up from 32765, one step down, and everything into one pixel: rounding errors in the
    // weights must not alter a uniform colour, however many pixels are summed.
    for (const CSize size : {CSize{32766, 3}, {32764, 1}, {1, 1}}) {
        EXPECT_TRUE(
            CPixels::Of(stretch(black(32765, 2).ToImage(TFormat::Gray), size)) == black(size.Width, size.Height));
    }
    EXPECT_INTERNAL_ERROR(stretch(black(1, 1).ToImage(), {32767, 1}));
    // An image without pixels has nothing to average, and the result is white.
    EXPECT_EQ(CPixels::Of(stretch(CPixels().ToImage(), {2, 1})), CPixels::Draw({".."}));
}

TEST(Transformers, HalvingAveragesSquaresAndKeepsAnOddEdge)
{
    const auto params = CreateObject<IParams>(L"Image.ScaleDownTwiceParams");
    const auto halve = [&](const IImage* image) {
        return transform(L"Image.ScaleDownTwiceTransformer", image, params);
    };
    const CPtr<IImage> gray = halve(CPixels{3, 3, {0, 10, 100, 20, 32, 200, 7, 8, 255}}.ToImage(TFormat::Gray, 75));
    // The full square gives 62 / 4 = 15.5, rounded to 16. The odd column averages two pixels, 300
    // / 2 = 150, the odd row gives 7.5, rounded to 8, and the corner is kept.
    EXPECT_EQ(CPixels::Of(gray), (CPixels{2, 2, {16, 150, 8, 255}}));
    // 75 / 2 = 37.5 is rounded up as well.
    EXPECT_EQ(gray->GetInfo().Resolution(), 38);
    // Of four pixels, one black leaves white, while two or four give black.
    EXPECT_EQ(CPixels::Of(halve(CPixels::Draw({"#.#.##", "...###"}).ToImage())), CPixels::Draw({".##"}));
}

TEST(Transformers, ConversionsCountDarkness)
{
    const auto params = CreateObject<IColorityConversionParams>(L"Image.ColorityConversionParams");
    // A pixel must be darker than the threshold to become black: 180 does and 179 does not. Pure
    // red has a darkness of exactly 179 and so stays white.
    params->SetThreshold(179);
    const struct {
        TFormat Format;
        CPixels Source;
        CPixels Gray;
        CPixels Bilevel;
    } cases[] = {
        {TFormat::Bilevel, {3, 1, {1, 0, 1}}, {3, 1, {255, 0, 255}}, CPixels::Draw({"#.#"})},
        {TFormat::Gray, {3, 1, {180, 179, 255}}, {3, 1, {180, 179, 255}}, CPixels::Draw({"#.#"})},
        // White, red, green, blue, black.
        {TFormat::Color, {5, 1, {0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0}}, {5, 1, {0, 179, 105, 226, 255}},
            CPixels::Draw({"...##"})},
    };
    for (const auto& [format, source, gray, bilevel] : cases) {
        const CPtr<IImage> image = source.ToImage(format);
        EXPECT_EQ(CPixels::Of(transform(L"Image.ColorityConversionToGrayTransformer", image, params)), gray);
        EXPECT_EQ(CPixels::Of(transform(L"Image.ColorityConversionToRLETransformer", image, params)), bilevel);
    }
}

TEST(Transformers, TranspositionAgreesWithPixels)
{
    CRandomImages random;
    for (int round = 0; round < 300; ++round) {
        const TFormat format = AllFormats[round % 3];
        // The first three rounds use a fixed 70 by 131, with sides that differ and are no
        // multiples of 8, once for each format.
        const CPixels pixels = round < 3 ? random.Pixels(70, 131, format) : random.Pixels(format);
        const CPtr<IImage> image = pixels.ToImage(format);
        ASSERT_EQ(CPixels::Of(transform(L"Image.TranspositionImageTransformer", image, nullptr)), pixels.Transposed());
        if (format == TFormat::Bilevel) {
            const CPtr<IImage> result = transform(L"Image.BWImageTransposingTransformer", image, nullptr);
            // The result is read back as strokes over its whole rectangle, so its own size takes
            // part in the comparison.
            ASSERT_EQ(CPixels::Of(GetRleImage(*result, result->GetInfo().Rect())), pixels.Transposed());
        }
    }
}

TEST(Transformers, TranspositionExchangesResolutionsAndCoordinates)
{
    for (const TFormat format : AllFormats) {
        const auto converter = CreateObject<ICompoundCoordinatesConverter>(L"Image.CompoundCoordinatesConverter");
        const CPtr<IImage> image = CreateBlankImage(format, {5, 9, 100, 200});
        // The converter starts empty and is filled by the transformation, which is why it is asked
        // for coordinates only afterwards.
        EXPECT_EQ(transform(L"Image.TranspositionImageTransformer", image, nullptr, converter)->GetInfo(),
            (CImageInfo{9, 5, 200, 100}));
        EXPECT_EQ(converter->ToTarget(CRect{1, 2, 3, 8}), (CRect{2, 1, 8, 3}));
        // The way back swaps x and y again, also for a point near the far edge of the 9 by 5
        // result.
        EXPECT_EQ(converter->ToSource(CPoint{8, 4}), (CPoint{4, 8}));
    }
}

TEST(Transformers, WrongArgumentsAreRefused)
{
    const CPtr<IImage> gray = CreateBlankImage(TFormat::Gray, {2, 2, 1, 1});
    // These parameters have no region set. They are incomplete for the cut and of the wrong type
    // for the stretch.
    const auto withoutRegion = CreateObject<IParams>(L"Image.CutParams");
    EXPECT_INTERNAL_ERROR(transform(L"Image.TranspositionImageTransformer", nullptr, nullptr));
    EXPECT_INTERNAL_ERROR(transform(L"Image.BWImageTransposingTransformer", gray, nullptr));
    EXPECT_INTERNAL_ERROR(transform(L"Image.StretchTransformer", gray, nullptr));
    EXPECT_INTERNAL_ERROR(transform(L"Image.StretchTransformer", gray, withoutRegion));
    EXPECT_INTERNAL_ERROR(transform(L"Image.CutTransformer", gray, withoutRegion));
}

} // namespace
