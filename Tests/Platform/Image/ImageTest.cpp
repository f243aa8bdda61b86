/*
 * Checks images through their public interfaces: creation from pixels, access by line, and the
 * converters that map coordinates between a source and a target image. Pixels or strokes go in,
 * are read back and compared with values worked out by hand. Sizes, strides, lines and formats
 * outside the allowed range must be refused with an internal error.
 */
#include "ImageSupport.h"

using namespace Image;
using namespace Testing;

namespace {

using CBytesArray = std::vector<std::uint8_t>;

TEST(ImageServices, EveryClassIsCreatedByName)
{
    for (const wchar_t* name : {L"ImageServices", L"Region", L"AlgorithmClass", L"CutParams", L"CutTransformer",
             L"CutRectParams", L"CutRectTransformer", L"StretchParams", L"StretchTransformer", L"ScaleDownTwiceParams",
             L"ScaleDownTwiceTransformer", L"ColorityConversionParams", L"ColorityConversionToGrayTransformer",
             L"ColorityConversionToRLETransformer", L"TranspositionImageTransformer", L"BWImageTransposingTransformer",
             L"CompoundCoordinatesConverter", L"CoordinatesConvertersCreator"}) {
        const CUnicodeString className = CUnicodeString(L"Image.") + name;
        EXPECT_EQ(GetObjectClassName(*DoCreateObject(className)), className);
    }
}

TEST(Image, RowsWithGapsGoInAndComeBack)
{
    // Two rows of 3 bytes at a stride of 4: 99 is the gap, and the last row has none after it, so
    // 4 + 3 = 7 bytes suffice.
    const CBytesArray rows{0, 7, 200, 99, 5, 0, 0};
    const CPtr<IImage> bilevel = CreateImageFromPixels(TFormat::Bilevel, {3, 2, 300, 300}, rows, 4);
    // Any byte other than zero becomes black, which reads back as 255.
    EXPECT_EQ(GetPixels(*bilevel), (CBytesArray{0, 255, 255, 255, 0, 0}));
    const CRleStroke* line = bilevel->GetRleReader()->GetLine(0);
    EXPECT_EQ(CEntries(line, line + 2), (CEntries{{1, 3}, RleLineEnd}));

    const CBytesArray packed{0, 7, 200, 5, 0, 0};
    EXPECT_EQ(GetPixels(*CreateImageFromPixels(TFormat::Gray, {3, 2, 300, 300}, rows, 4)), packed);
    EXPECT_EQ(GetPixels(*CreateImageFromPixels(TFormat::Color, {1, 2, 300, 300}, rows, 4)), packed);

    // 2 is shorter than a row, and 5 needs 5 + 3 = 8 bytes of the 7 given. With SIZE_MAX the sum
    // SIZE_MAX + 3 wraps round to 2 and would seem to fit.
    for (const std::size_t stride : {std::size_t{2}, std::size_t{5}, SIZE_MAX}) {
        EXPECT_INTERNAL_ERROR(CreateImageFromPixels(TFormat::Gray, {3, 2, 300, 300}, rows, stride));
    }
    // Three colour pixels take 9 bytes, two more than there are.
    EXPECT_INTERNAL_ERROR(CreateImageFromPixels(TFormat::Color, {3, 1, 300, 300}, rows));
}

TEST(Image, ANewImageIsWhiteAndOfAPossibleSize)
{
    for (const TFormat format : AllFormats) {
        EXPECT_EQ(CPixels::Of(CreateBlankImage(format, {MaxImageSide, 2, 1, 1})),
            CPixels().Cut({0, 0, MaxImageSide, 2}, PixelOf(WhiteColor, format)));
        EXPECT_TRUE(GetPixels(*CreateImageFromPixels(format, {0, 3, 1, 1}, {})).empty());
        // Cut to 16 bits, 65537 would become 1 and pass for a valid width.
        for (const CSize size : {CSize{32767, 1}, {1, 32767}, {65537, 1}, {-1, 1}, {1, INT_MIN}}) {
            EXPECT_INTERNAL_ERROR(CreateBlankImage(format, {size.Width, size.Height, 1, 1}));
        }
    }
    EXPECT_INTERNAL_ERROR(CreateBlankImage(static_cast<TFormat>(3), {1, 1, 1, 1}));
    EXPECT_INTERNAL_ERROR(CRLEImageData::Create(1, 1, 32767));
}

TEST(Image, LinesAreWrittenInAnyOrderAndReplaced)
{
    const CPtr<IImage> image = CreateBlankImage(TFormat::Bilevel, {4, 3, 300, 300});
    const CPtr<IRLEImageWriter> writer = image->GetRleWriter();
    for (const auto& [y, stroke] : {std::pair(2, CRleStroke(0, 4)), {0, {0, 1}}, {2, {1, 3}}}) {
        CRleStroke* to = writer->GetLineBuffer(y, 1);
        *to = stroke;
        writer->CommitLine(y, EndLine(to + 1));
    }
    const CRLEImage rle = CreateObject<IImageServices>(L"Image.ImageServices")->GetRleImage(*image);
    EXPECT_EQ(CPixels::Of(rle), CPixels::Draw({"#...", "....", ".##."}));
}

TEST(Image, AccessOutsideTheImageOrItsFormatIsRefused)
{
    const CPtr<IImage> bilevel = CreateBlankImage(TFormat::Bilevel, {2, 2, 300, 150});
    const CPtr<IImage> gray = CreateBlankImage(TFormat::Gray, {2, 2, 300, 300});
    // The horizontal and vertical resolutions differ, 300 and 150, so there is no single value to
    // give.
    EXPECT_INTERNAL_ERROR(bilevel->GetInfo().Resolution());
    EXPECT_INTERNAL_ERROR(bilevel->GetPixelReader());
    EXPECT_INTERNAL_ERROR(gray->GetRleReader());
    EXPECT_INTERNAL_ERROR(gray->GetRgbWriter());
    for (const int y : {-1, 2}) {
        EXPECT_INTERNAL_ERROR(bilevel->GetRleReader()->GetLine(y));
        EXPECT_INTERNAL_ERROR(bilevel->GetRleWriter()->GetLineBuffer(y));
        EXPECT_INTERNAL_ERROR(gray->GetGrayReader()->GetLine(y));
        EXPECT_INTERNAL_ERROR(gray->GetGrayWriter()->GetLineBuffer(y));
    }
}

TEST(Converters, RectanglesAreCoveredAndPointsRoundedDown)
{
    const auto creator = CreateObject<ICoordinatesConvertersCreator>(L"Image.CoordinatesConvertersCreator");
    const auto scaling = creator->CreateScalingConverter({30, 10}, {10, 25});
    // x is -1 * 10 / 30, rounded down to -1 and not towards zero; y is 3 * 25 / 10 = 7.5, down to
    // 7.
    EXPECT_EQ(scaling->ToTarget(CPoint{-1, 3}), (CPoint{-1, 7}));
    // A rectangle's left and top round down, its right and bottom up: 4 / 3 gives 1 and 7 / 3
    // gives 3, while -2.5 gives -3 and 7.5 gives 8. The way back therefore yields a rectangle that
    // covers the first one.
    EXPECT_EQ(scaling->ToTarget(CRect{4, -1, 7, 3}), (CRect{1, -3, 3, 8}));
    EXPECT_EQ(scaling->ToSource(CRect{1, -3, 3, 8}), (CRect{3, -2, 9, 4}));
    constexpr int limit = ICoordinatesConverter::MaxCoordinate;
    // Results beyond the limit are clamped to it, here in x, where the scale of 3 would overflow
    // an int.
    EXPECT_EQ(scaling->ToSource(CRect{INT_MIN, 0, INT_MAX, 5}), (CRect{-limit, 0, limit, 2}));

    // The offset is a position in the source, so it is subtracted on the way to the target.
    EXPECT_EQ(creator->CreateShiftConverter({5, 5}, {9, 9}, {-3, -1})->ToTarget(CPoint{0, 0}), (CPoint{3, 1}));
    // A source side of zero leaves its axis unscaled: x stays 3, while y is halved.
    EXPECT_EQ(creator->CreateScalingConverter({0, 4}, {5, 8})->ToSource(CPoint{3, 6}), (CPoint{3, 3}));
    EXPECT_INTERNAL_ERROR(creator->CreateScalingConverter({-1, 4}, {5, 8}));
}

TEST(Converters, AChainKeepsItsOrderAndItsCopiesAreIndependent)
{
    const auto creator = CreateObject<ICoordinatesConvertersCreator>(L"Image.CoordinatesConvertersCreator");
    const auto chain = CreateObject<ICompoundCoordinatesConverter>(L"Image.CompoundCoordinatesConverter");
    chain->Append(creator->CreateShiftConverter({50, 50}, {20, 20}, {10, 4}));
    chain->Append(creator->CreateScalingConverter({20, 20}, {40, 60}));
    // Copied before the chain grows, so the copy has to keep two converters.
    const auto copy = CheckCast<ICompoundCoordinatesConverter>(DuplicateObject(*chain));

    // Appending a chain to itself must take the two converters it had at the start and not chase
    // its own growing end.
    chain->Append(chain);
    EXPECT_EQ(chain->GetCount(), 4);
    // The shift gives (10, 6) and the scaling by 2 and 3 gives (20, 18), as in the copy. The
    // second pass gives (10, 14) and then (20, 42). With the order reversed the results would
    // differ.
    EXPECT_EQ(chain->ToTarget(CPoint{20, 10}), (CPoint{20, 42}));
    EXPECT_EQ(copy->ToTarget(CPoint{20, 10}), (CPoint{20, 18}));
    EXPECT_EQ(copy->ToSource(CPoint{20, 18}), (CPoint{20, 10}));
    EXPECT_INTERNAL_ERROR(chain->Append(nullptr));
}

TEST(Converters, AStoredScaleOfZeroIsRefused)
{
    const auto record = [](int term) {
        CBytes bytes;
        bytes.NewClass("Image.LinearCoordinatesConverter").Small(0).Int(1).Int(2);
        return bytes.Int(term).Int(1).Int(1).Int(1).Byte(0).Get();
    };
    // With a term of 3 the source point is 5 * 3 + 1 = 16 and 5 + 2 = 7. A term of zero is refused
    // as the record is read, before any point is converted.
    EXPECT_EQ(FromBytes<CPtr<ICoordinatesConverter>>(record(3))->ToSource(CPoint{5, 5}), (CPoint{16, 7}));
    EXPECT_ERROR(BadArchive, FromBytes<CPtr<ICoordinatesConverter>>(record(0)));
}

} // namespace
