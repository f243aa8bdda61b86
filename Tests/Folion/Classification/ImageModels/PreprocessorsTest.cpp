/*
 * Checks the preprocessors that bring a page to the resolution and size a network expects. The
 * tests read most of them from hand-written archive bytes or XML, run them on synthetic pages and
 * compare size and resolution. Where a converter is passed in, a black mark is found on the result
 * and mapped back onto the page, which shows that the recorded geometry fits the pixels. The rest
 * covers settings and inputs that must be refused.
 */
#include "AdjustToCertainResolutionImagePreprocessor.h"
#include "FakeModels.h"
#include "ModelSupport.h"

#include <Toolset/ImageWrapper.h>

using namespace Folion;
using namespace Testing;

namespace {

// A gray page, white but for a black square.
CPtr<Image::IImage> page(int width, int height, int resolution, const CRect& mark = {})
{
    // The pixels start as 0, which is white in this format, and the mark is written as 255, black.
    // The default mark is empty and leaves the page blank. Any other must lie within the page, as
    // it is used for indexing directly.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height);
    for (int y = mark.Top; y < mark.Bottom; ++y) {
        std::fill_n(pixels.begin() + y * width + mark.Left, mark.Width(), 255);
    }
    return Image::CreateImageFromPixels(TFormat::Gray, {width, height, resolution, resolution}, pixels);
}

CPtr<IImagePreprocessor> adjustment(int version, std::initializer_list<int> fields)
{
    CBytes bytes;
    // The fields follow the version as plain integers: the resolution, and from version 1 on also
    // the reduction percent.
    bytes.NewClass("Folion.AdjustResolutionImagePreprocessor").Small(version);
    for (const int field : fields) {
        bytes.Int(field);
    }
    return FromBytes<CPtr<IImagePreprocessor>>(bytes);
}

// The smallest rectangle around the pixels that are more black than white.
CRect darkRect(const Image::IImage* image)
{
    const CPixels pixels = CPixels::Of(image);
    CRect rect;
    for (int y = 0; y < pixels.Height; ++y) {
        for (int x = 0; x < pixels.Width; ++x) {
            // Scaling blurs the edges of a mark into gray, so the cut is made at half. Without any
            // dark pixel the rectangle stays empty.
            if (pixels.At(x, y) > 127) {
                rect = rect.UnionRect({x, y, x + 1, y + 1});
            }
        }
    }
    return rect;
}

// The mark found on the result, taken back through the converter, lies where the mark on the page does, give or take
// a pixel of the result.
void expectMarkMapsBack(const CRect& mapped, const CRect& mark, double scale)
{
    SCOPED_TRACE(testing::PrintToString(mapped));
    // Here scale is the number of page pixels per pixel of the result. At 300 to 76 dots it is
    // about 3.95, which allows an edge to be off by 4 whole pixels.
    EXPECT_LE(std::abs(mapped.Left - mark.Left), scale + 1);
    EXPECT_LE(std::abs(mapped.Right - mark.Right), scale + 1);
    EXPECT_LE(std::abs(mapped.Top - mark.Top), scale + 1);
    EXPECT_LE(std::abs(mapped.Bottom - mark.Bottom), scale + 1);
}

TEST(AdjustResolutionPreprocessor, GivesTheWorkedSizes)
{
    struct {
        int Width, Height, ReductionPercent;
        CSize Expected;
        int Resolution;
    } const cases[] = {{2480, 3300, 25, {626, 832}, 76}, {2480, 3300, 0, {827, 1100}, 100},
        {2480, 3508, 25, {827, 1170}, 100}, {1250, 1250, 25, {416, 416}, 100}, {3508, 2480, 25, {1170, 827}, 100},
        {3300, 2480, 25, {832, 626}, 76}};
    // At 100 dots 3300 becomes 1100. Going on to 832 takes off 24.4 percent, within the 25
    // allowed, and the resolution falls alike, 100 x 832 / 1100 = 75.6, so 76. From 1170 it would
    // take 28.9 percent, and so 2480 x 3508 stays at 827 x 1170. With 0 percent the 1100 stays
    // too.
    for (const auto& c : cases) {
        const auto preprocessor = adjustment(1, {100, c.ReductionPercent});
        const auto result = preprocessor->Preprocess(page(c.Width, c.Height, 300), nullptr);
        EXPECT_EQ(
            result->GetInfo(), (Image::CImageInfo{c.Expected.Width, c.Expected.Height, c.Resolution, c.Resolution}))
            << c.Width << " x " << c.Height << ", " << c.ReductionPercent << "%";
        EXPECT_EQ(result->GetFormat(), TFormat::Gray);
    }
    // Version 0 has no field for the reduction, which then is 25.
    EXPECT_EQ(
        dynamic_cast<const CAdjustToCertainResolutionImagePreprocessor&>(*adjustment(0, {100})).GetReductionPercent(),
        25);
    EXPECT_ERROR(BadArchive, adjustment(2, {100, 25}));
    EXPECT_EQ(CreateObject<IImagePreprocessor>(L"Folion.AdjustResolutionImagePreprocessor")->GetDestResolution(), 100);
}

TEST(AdjustResolutionPreprocessor, ItsConverterMapsAMarkBackOntoThePage)
{
    const CRect mark{1200, 1700, 1260, 1790};
    // The two settings give results at 76 and at 100 dots, so the mapping is checked with and
    // without the extra reduction.
    for (const int percent : {25, 0}) {
        const auto converter = CreateCompoundConverter();
        const auto result = adjustment(1, {100, percent})->Preprocess(page(2480, 3300, 300, mark), converter);
        expectMarkMapsBack(converter->ToSource(darkRect(result)), mark, 300. / result->GetInfo().Resolution());
    }
}

TEST(AdjustResolutionPreprocessor, RefusesSettingsThatLeadNowhere)
{
    const auto image = page(300, 200, 300);
    // The settings are read without complaint, and the refusal comes from Preprocess. The cases
    // are a resolution of 0, a huge one, no image, a page without resolution and, below, a network
    // input of height 0.
    EXPECT_INTERNAL_ERROR(adjustment(1, {0, 25})->Preprocess(image, nullptr));
    EXPECT_INTERNAL_ERROR(adjustment(1, {INT_MAX, 25})->Preprocess(image, nullptr));
    EXPECT_INTERNAL_ERROR(adjustment(1, {100, 25})->Preprocess(nullptr, nullptr));
    EXPECT_INTERNAL_ERROR(adjustment(1, {100, 25})->Preprocess(page(300, 200, 0), nullptr));
    auto untiled = adjustment(1, {100, 25});
    dynamic_cast<CAdjustToCertainResolutionImagePreprocessor&>(*untiled).SetNetInputSize({416, 0});
    EXPECT_INTERNAL_ERROR(untiled->Preprocess(image, nullptr));
    // Not gray, so converted first.
    const auto bilevel = CPixels::Make(30, 30, [](int x, int) { return x < 15; }).ToImage(TFormat::Bilevel, 300);
    // From 300 to 100 dots 30 pixels become 10.
    EXPECT_EQ(adjustment(1, {100, 0})->Preprocess(bilevel, nullptr)->GetInfo().Size(), (CSize{10, 10}));
}

TEST(AdjustResolutionPreprocessor, ReadsItsXmlAttributeWhenItIsThere)
{
    auto preprocessor = CreateObject<IImagePreprocessor>(L"Folion.AdjustResolutionImagePreprocessor");
    EXPECT_EQ(
        IImagePreprocessor::Load(
            CXmlText(R"(<P ExternalName="Folion.AdjustResolutionImagePreprocessor" DestResolution="150"/>)").Root())
            ->GetDestResolution(),
        150);
    // Without the attribute the default of 100 stays; a value that is only partly a number, as
    // below, is an error.
    EXPECT_EQ(
        IImagePreprocessor::Load(CXmlText(R"(<P ExternalName="Folion.AdjustResolutionImagePreprocessor"/>)").Root())
            ->GetDestResolution(),
        100);
    EXPECT_ERROR(XmlError,
        IImagePreprocessor::Load(
            CXmlText(R"(<P ExternalName="Folion.AdjustResolutionImagePreprocessor" DestResolution="1x"/>)").Root()));
}

TEST(FNNetPreprocessor, StretchesTo50DotsAndPadsToMultiplesOf64)
{
    const CRect mark{400, 300, 440, 340};
    const auto converter = CreateCompoundConverter();
    const auto preprocessor = CreateObject<IImagePreprocessor>(L"Folion.FNNetImagePreprocessor");
    const auto result = preprocessor->Preprocess(page(1000, 700, 200, mark), converter);
    // From 200 to 50 dots the page shrinks to a quarter, 250 x 175, and is then padded to 4 x 64 =
    // 256 and 3 x 64 = 192.
    EXPECT_EQ(result->GetInfo(), (Image::CImageInfo{256, 192, 50, 50}));
    EXPECT_EQ(preprocessor->GetDestResolution(), 50);
    const CPixels pixels = CPixels::Of(result);
    // The first pixel checked lies in the padding, the second is the last one of the page itself;
    // both must be white.
    EXPECT_EQ(pixels.At(255, 191), 0);
    EXPECT_EQ(pixels.At(249, 174), 0);
    expectMarkMapsBack(converter->ToSource(darkRect(result)), mark, 4);
    EXPECT_ERROR(
        BadArchive, FromBytes<CPtr<IImagePreprocessor>>(CBytes().NewClass("Folion.FNNetImagePreprocessor").Small(1)));
}

TEST(TwoLayersPreprocessor, BringsTheMainImageAndItsGrayCompanionToTheirResolutions)
{
    const CRect mark{90, 120, 150, 150};
    const CPtr<const Image::IImage> main = page(600, 300, 300, mark);
    CAdjustTwoLayersPreprocessor preprocessor;
    CPtr<const Image::IImage> mainResult;
    // The array starts with an image in it, so the size of 1 below shows that old results are
    // replaced and not added to.
    CArray<CPtr<const Image::IImage>> grayResults{main};
    const auto converter = CreateCompoundConverter();
    const CPtr<const Image::IImage> gray = page(600, 300, 300);
    preprocessor.Preprocess(main, {gray.Ptr()}, mainResult, grayResults, converter);
    EXPECT_EQ(mainResult->GetInfo(), (Image::CImageInfo{200, 100, 100, 100}));
    ASSERT_EQ(grayResults.Size(), 1);
    // The gray image ends at half the resolution of the main one, 100 / 2 = 50.
    EXPECT_EQ(grayResults[0]->GetInfo(), (Image::CImageInfo{100, 50, 50, 50}));
    expectMarkMapsBack(converter->ToSource(darkRect(mainResult)), mark, 3);

    // A gray image already at 50 dots and of the right size is handed on as it is.
    const CPtr<const Image::IImage> ready = page(100, 50, 50);
    preprocessor.Preprocess(main, {ready.Ptr()}, mainResult, grayResults, nullptr);
    EXPECT_EQ(grayResults[0], ready);
    // This one covers the same area but has 150 dots, neither those of the main image nor the
    // final 50, and is refused.
    EXPECT_INTERNAL_ERROR(preprocessor.Preprocess(main, {page(300, 150, 150).Ptr()}, mainResult, grayResults, nullptr));
    EXPECT_INTERNAL_ERROR(preprocessor.Preprocess(main, {}, mainResult, grayResults, nullptr));
    EXPECT_INTERNAL_ERROR(preprocessor.Preprocess(nullptr, {ready.Ptr()}, mainResult, grayResults, nullptr));
    // The zero is accepted when set and refused only by Preprocess.
    preprocessor.SetDestResolution(100, 0);
    EXPECT_INTERNAL_ERROR(preprocessor.Preprocess(main, {ready.Ptr()}, mainResult, grayResults, nullptr));
}

TEST(TwoLayersPreprocessor, TakesItsDivisorFromTheArchive)
{
    const auto read = [](int resolution) {
        return FromBytes<CPtr<ISeveralLayersPreprocessor>>(
            CBytes().NewClass("Folion.Adjust2LayersPreprocessor").Small(0).Int(resolution));
    };
    // The divisor is chosen so that the gray image comes to 50 dots: 150 / 50 = 3. From 75 no
    // whole divisor leads there, so reading it fails.
    EXPECT_EQ(dynamic_cast<const CAdjustTwoLayersPreprocessor&>(*read(150)).GetGrayDivisor(), 3);
    EXPECT_INTERNAL_ERROR(read(75));
    EXPECT_ERROR(BadArchive,
        FromBytes<CPtr<ISeveralLayersPreprocessor>>(
            CBytes().NewClass("Folion.Adjust2LayersPreprocessor").Small(1).Int(100)));
    const auto loaded = ISeveralLayersPreprocessor::Load(
        CXmlText(R"(<P ExternalName="Folion.Adjust2LayersPreprocessor" DestBWResolution="300"/>)").Root());
    EXPECT_EQ(dynamic_cast<const CAdjustTwoLayersPreprocessor&>(*loaded).GetDestBWResolution(), 300);
    // Loading from XML sets the resolution alone and leaves the divisor at 2.
    EXPECT_EQ(dynamic_cast<const CAdjustTwoLayersPreprocessor&>(*loaded).GetGrayDivisor(), 2);
    EXPECT_ERROR(XmlError,
        ISeveralLayersPreprocessor::Load(
            CXmlText(R"(<P ExternalName="Folion.Adjust2LayersPreprocessor" DestBWResolution=""/>)").Root()));
}

TEST(RlePreprocessors, MakeImagesAtTheInputsResolution)
{
    const CMarginPreprocessor preprocessor;
    const auto image = CPixels::Draw({"#.", ".#"}).ToImage(TFormat::Bilevel, 300);
    const auto result = preprocessor.Preprocess(image, nullptr);
    // The margins are 3 on the left and 1 on the other sides, so 2 x 2 grows to 3 + 2 + 1 = 6 by 1
    // + 2 + 1 = 4, and the first black pixel moves to (3, 1).
    EXPECT_EQ(result->GetInfo(), (Image::CImageInfo{6, 4, 300, 300}));
    EXPECT_EQ(CPixels::Of(result), CPixels::Draw({"......", "...#..", "....#.", "......"}));
    // The image has 300 dots across and 150 down, and unequal resolutions are refused.
    EXPECT_INTERNAL_ERROR(
        preprocessor.Preprocess(Image::CreateBlankImage(TFormat::Bilevel, {2, 2, 300, 150}), nullptr));
    EXPECT_INTERNAL_ERROR(preprocessor.Preprocess(nullptr, nullptr));
    // The value -1 says that there is no fixed target, as the result keeps the resolution of its
    // input.
    EXPECT_EQ(preprocessor.GetDestResolution(), -1);
}

} // namespace
