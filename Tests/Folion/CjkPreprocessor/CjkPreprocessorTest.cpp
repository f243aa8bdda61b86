/*
 * Checks that a glyph is scaled to fit a square of 20 by 20 and centred there, that the
 * coordinates can be mapped back, and that the preprocessor can be stored. The expected sizes and
 * margins follow from the glyph's proportions alone.
 */
#include "CjkPreprocessorModule.h"
#include "ImageSupport.h"
#include "OldImageClassifiers.h"

#include <Folion/Classification.h>

namespace Testing {

namespace {

using namespace Folion;

struct CjkPreprocessor : testing::Test {
    // Keep this order: Module is constructed before CreateObject runs and destroyed after
    // Preprocessor.
    CCjkPreprocessorModule Module;
    CPtr<IImageToRleImageWithPaddingPreprocessor> Preprocessor =
        CreateObject<IImageToRleImageWithPaddingPreprocessor>(FromUtf8(std::string(CjkPreprocessorName)));
};

TEST_F(CjkPreprocessor, FitsAGlyphInto20By20KeepingItsProportions)
{
    struct {
        CSize Glyph;
        CSize Fitted;
        // The longer side becomes 20. For 7 x 3 the height is 3 * 20 / 7 = 8.57, rounded to 9, and
        // the top margin is (20 - 9) / 2 = 5.5, cut to 5. For 1 x 60 the width would be 0.33 but
        // stays at least 1.
        int Left, Top;
    } const cases[] = {{{40, 20}, {20, 10}, 0, 5}, {{5, 10}, {10, 20}, 5, 0}, {{20, 20}, {20, 20}, 0, 0},
        {{7, 3}, {20, 9}, 0, 5}, {{1, 60}, {1, 20}, 9, 0}, {{3, 3}, {20, 20}, 0, 0}};
    for (const auto& c : cases) {
        const CPixels glyph = CPixels::Make(c.Glyph.Width, c.Glyph.Height, [](int, int) { return 1; });
        const CRleImageWithPadding result = Preprocessor->PreprocessRleImage(glyph.ToRle(), nullptr);
        EXPECT_EQ(result.GetImage().Size(), c.Fitted) << c.Glyph.Width << " x " << c.Glyph.Height;
        EXPECT_EQ(result.GetLeftPadding(), c.Left);
        EXPECT_EQ(result.GetTopPadding(), c.Top);
        EXPECT_EQ(result.GetPaddedImageSize(), (CSize{20, 20}));
        EXPECT_EQ(
            CPixels::Of(result.GetImage()), CPixels::Make(c.Fitted.Width, c.Fitted.Height, [](int, int) { return 1; }));
    }
    // A glyph without width leaves nothing to scale and must still give a full blank square.
    const CRleImageWithPadding blank = Preprocessor->PreprocessRleImage(CPixels{0, 4, {}}.ToRle(), nullptr);
    EXPECT_EQ(CPixels::Of(blank.CreatePaddedImage(300)), CPixels::Make(20, 20, [](int, int) { return 0; }));
}

TEST_F(CjkPreprocessor, ItsConverterMapsAMarkBackOntoTheGlyph)
{
    // A glyph of 60 x 30 with a mark of 9 x 6 becomes 20 x 10 below a margin of 5.
    const CRect mark{33, 12, 42, 18};
    const CPixels glyph = CPixels::Make(60, 30, [&](int x, int y) { return mark.Includes({x, y, x + 1, y + 1}); });
    const auto converter = CreateObject<Image::ICompoundCoordinatesConverter>(L"Image.CompoundCoordinatesConverter");
    const auto image = Preprocessor->Preprocess(glyph.ToImage(TFormat::Bilevel, 400), converter);
    EXPECT_EQ(image->GetInfo(), (Image::CImageInfo{20, 20, 400, 400}));
    const CPixels result = CPixels::Of(image);
    // Grows to the bounding box of the set pixels.
    CRect found;
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x) {
            found = result.At(x, y) != 0 ? found.UnionRect({x, y, x + 1, y + 1}) : found;
        }
    }
    EXPECT_EQ(found, (CRect{11, 9, 14, 11}));
    // Preprocess has recorded its scaling and margin in the converter, which now undoes them: (9 -
    // 5) * 3 = 12.
    EXPECT_EQ(converter->ToSource(found), mark);
}

TEST_F(CjkPreprocessor, IsStoredByItsClassName)
{
    const std::string bytes =
        StoreBytes([&](CArchive& archive) { archive << CPtr<IImagePreprocessor>(Preprocessor.Ptr()); });
    EXPECT_EQ(bytes, CBytes().NewClass(CjkPreprocessorName).Small(0).Get());
    CPtr<IImagePreprocessor> read;
    LoadBytes(bytes, [&](CArchive& archive) { archive >> read; });
    // Reading goes through the base interface, so the cast shows that the stored name restored the
    // right class.
    EXPECT_NE(dynamic_cast<const IImageToRleImageWithPaddingPreprocessor*>(read.Ptr()), nullptr);
}

} // namespace

} // namespace Testing
