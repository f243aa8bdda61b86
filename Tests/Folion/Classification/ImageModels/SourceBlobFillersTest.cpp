/*
 * Checks, element by element, what three source blob fillers write for small images and which
 * inputs they refuse. The helpers make a filler, a buffer with one object of the image's size, and
 * a copy of the written object as floats or as raw 32-bit words, which the tests compare with
 * values worked out by hand. Comparison is exact, so fractions are computed in float arithmetic
 * too. Other tests go through blobs, where the dimensions count as well as the size, and through
 * archive records of chosen versions.
 */
#include "Dnn/SourceBlobFillers.h"
#include "ImageSupport.h"
#include "TestSupport.h"

#include <cstring>

namespace Testing {

using namespace Folion;

namespace {

std::vector<float> objectOf(const Lattix::CDnnBatchBuffer& buffer, int index = 0)
{
    const float* first = buffer.GetObjectFloatPtr(index);
    return {first, first + buffer.GetObjectSize()};
}

// The RLE filler puts integers into a float buffer, so the bits are copied with memcpy and
// compared as integers. As a float, 0xFFFF7FFF is a NaN, which is unequal even to itself. The
// count must not pass the size of object 0.
std::vector<std::uint32_t> wordsOf(const Lattix::CDnnBatchBuffer& buffer, int count)
{
    std::vector<std::uint32_t> words(count);
    std::memcpy(words.data(), buffer.GetObjectFloatPtr(0), count * sizeof(std::uint32_t));
    return words;
}

// Packs a run of black pixels as the RLE words have it: the start in the low half, the pixel after
// the last in the high half. For .##. that is stroke(1, 3), or 0x00030001.
std::uint32_t stroke(int start, int end)
{
    return static_cast<std::uint32_t>(start) | static_cast<std::uint32_t>(end) << 16;
}

CPtr<CSimpleImageSourceBlobFiller> simpleFiller(bool isWhitePositive)
{
    CPtr<CSimpleImageSourceBlobFiller> filler = New<CSimpleImageSourceBlobFiller>();
    filler->SetWhitePositive(isWhitePositive);
    return filler;
}

Lattix::CDnnBatchBuffer fill(const CImageSourceBlobFillerBase& filler, const Image::IImage* image, int channels)
{
    Lattix::CDnnBatchBuffer buffer(1, Lattix::CT_Float, image->GetInfo().Width * image->GetInfo().Height * channels);
    filler.FillBuffer({CPtr<const Image::IImage>(image)}, channels, buffer);
    return buffer;
}

CPtr<Image::IImage> onePixel(TFormat format, int value)
{
    return CPixels{1, 1, {value}}.ToImage(format);
}

const CPixels bar = CPixels::Draw({".##."});

TEST(SimpleFiller, WritesEachFormatWithWhiteAtTheFlagsEnd)
{
    // With the flag off black is 1 and white -1; with it on the two change places.
    EXPECT_EQ(objectOf(fill(*simpleFiller(false), bar.ToImage(), 1)), (std::vector<float>{-1, 1, 1, -1}));
    EXPECT_EQ(objectOf(fill(*simpleFiller(true), bar.ToImage(), 1)), (std::vector<float>{1, -1, -1, 1}));
    EXPECT_EQ(objectOf(fill(*simpleFiller(true), CPixels::Draw({"#."}).ToImage(), 3)),
        (std::vector<float>{-1, -1, -1, 1, 1, 1}));

    // A gray byte counts darkness: 0 is white and 255 black.
    EXPECT_EQ(objectOf(fill(*simpleFiller(true), onePixel(TFormat::Gray, 0), 1)), std::vector<float>{1});
    EXPECT_EQ(objectOf(fill(*simpleFiller(true), onePixel(TFormat::Gray, 255), 1)), std::vector<float>{-1});
    // The value is 1 - 2 x 128 / 255, about -0.004, just on the black side of the middle.
    EXPECT_EQ(
        objectOf(fill(*simpleFiller(true), onePixel(TFormat::Gray, 128), 1)), std::vector<float>{1.F - 256.F / 255.F});
    EXPECT_EQ(
        objectOf(fill(*simpleFiller(false), onePixel(TFormat::Gray, 128), 1)), std::vector<float>{256.F / 255.F - 1.F});

    // Bytes 10, 20, 30 from the first: channel 0 takes the third.
    const auto colour = fill(*simpleFiller(true), onePixel(TFormat::Color, 10 | 20 << 8 | 30 << 16), 3);
    // Colour bytes count light, the reverse of gray ones, hence 255 - byte: light(255) is 1,
    // light(0) is -1 and light(30) is 1 - 450 / 255, about -0.76.
    const auto light = [](int byte) { return 1.F - static_cast<float>(2 * (255 - byte)) / 255.F; };
    EXPECT_EQ(objectOf(colour), (std::vector<float>{light(30), light(20), light(10)}));
    EXPECT_EQ(objectOf(fill(*simpleFiller(false), onePixel(TFormat::Color, 10 | 20 << 8 | 30 << 16), 3)),
        (std::vector<float>{-light(30), -light(20), -light(10)}));
    EXPECT_INTERNAL_ERROR(fill(*simpleFiller(true), onePixel(TFormat::Color, 0), 1));
}

TEST(SimpleFiller, PadsRleImagesAndFillsBackground)
{
    // One white column on the left and one white row on top turn the 2 x 1 picture into 3 x 2, the
    // six floats of an object.
    const CRleImageWithPadding padded(CPixels::Draw({"#."}).ToRle(), 1, 1, 0, 0);
    // Two objects for one image: the second must come out as background.
    Lattix::CDnnBatchBuffer buffer(2, Lattix::CT_Float, 6);
    simpleFiller(false)->FillBuffer(CArray<CRleImageWithPadding>{padded}, 1, buffer);
    EXPECT_EQ(objectOf(buffer, 0), (std::vector<float>{-1, -1, -1, -1, 1, -1}));
    EXPECT_EQ(objectOf(buffer, 1), std::vector<float>(6, -1));

    Lattix::CDnnBatchBuffer twelve(1, Lattix::CT_Float, 12);
    const CPtr<CSimpleImageSourceBlobFiller> owner = simpleFiller(true);
    CSimpleImageSourceBlobFiller& filler = *owner;
    filler.FillEmptyObject(2, 2, 3, twelve, 0);
    EXPECT_EQ(objectOf(twelve), std::vector<float>(12, 1));
    Lattix::CDnnBatchBuffer eight(1, Lattix::CT_Float, 8);
    EXPECT_INTERNAL_ERROR(filler.FillEmptyObject(2, 2, 3, eight, 0));
}

TEST(SimpleFiller, KeepsItsFlagInTheArchive)
{
    const CPtr<CSimpleImageSourceBlobFiller> filler = simpleFiller(true);
    EXPECT_TRUE(FromBytes<CSimpleImageSourceBlobFiller>(ToBytes(*filler)).IsWhitePositive());
    // A record of version 0 ends after the version, with no flag byte, and reads as white
    // positive.
    EXPECT_TRUE(FromBytes<CSimpleImageSourceBlobFiller>(CBytes().Small(0).Get()).IsWhitePositive());
    // White positive is also what a record without the flag gives, so only a false value proves
    // that the flag itself is stored.
    EXPECT_FALSE(FromBytes<CSimpleImageSourceBlobFiller>(ToBytes(*simpleFiller(false))).IsWhitePositive());
    // Only a version above the current one is refused.
    EXPECT_ERROR(BadArchive, FromBytes<CSimpleImageSourceBlobFiller>(CBytes().Small(2).Byte(1)));
    EXPECT_TRUE(FromBytes<CSimpleImageSourceBlobFiller>(CBytes().Small(-1).Get()).IsWhitePositive());
}

// Each image must be of the object's size: no image writes past its object.
TEST(FillerBase, RefusesWhatDoesNotFitItsObjects)
{
    const CPtr<CSimpleImageSourceBlobFiller> filler = simpleFiller(true);
    // Two objects of 2 floats hold as many elements as bar has pixels, so a check of the buffer's
    // total would pass; the size must be checked for each object.
    Lattix::CDnnBatchBuffer small(2, Lattix::CT_Float, 2);
    EXPECT_INTERNAL_ERROR(filler->FillBuffer({CPtr<const Image::IImage>(bar.ToImage())}, 1, small));
    EXPECT_INTERNAL_ERROR(
        filler->FillBuffer(CArray<CRleImageWithPadding>{CRleImageWithPadding(bar.ToRle())}, 1, small));
    // An empty list is refused, although a list shorter than the buffer is filled up with
    // background.
    EXPECT_INTERNAL_ERROR(filler->FillBuffer(CArray<CPtr<const Image::IImage>>{}, 1, small));

    Lattix::CBlobDesc desc;
    desc.SetDimSize(Lattix::BD_BatchWidth, 2);
    desc.SetDimSize(Lattix::BD_Width, 4);
    desc.SetDimSize(Lattix::BD_Channels, 2);
    CPtr<Lattix::CDnnBlob> blob =
        Lattix::CDnnBlob::CreateBlob(Lattix::GetDefaultCpuMathEngine(), Lattix::CT_Float, desc);
    EXPECT_INTERNAL_ERROR(filler->FillBlob(bar.ToImage().Ptr(), *blob, 0));
    desc.SetDimSize(Lattix::BD_Channels, 1);
    blob = Lattix::CDnnBlob::CreateBlob(Lattix::GetDefaultCpuMathEngine(), Lattix::CT_Float, desc);
    EXPECT_INTERNAL_ERROR(filler->FillBlob(bar.ToImage().Ptr(), *blob, 2));
    EXPECT_INTERNAL_ERROR(filler->FillBlob(onePixel(TFormat::Color, 0).Ptr(), *blob, 0));
    // Only object 1 is written. The zeros in front show that object 0 stayed as it was, through
    // the refused calls as well.
    filler->FillBlob(bar.ToImage().Ptr(), *blob, 1);
    std::vector<float> values(8);
    blob->CopyTo(values);
    EXPECT_EQ(values, (std::vector<float>{0, 0, 0, 0, 1, -1, -1, 1}));

    // Background goes into its one object; a padded RLE image needs the same fit as an image.
    filler->FillBlobWithEmptyImage(*blob, 0);
    blob->CopyTo(values);
    EXPECT_EQ(values, (std::vector<float>{1, 1, 1, 1, 1, -1, -1, 1}));
    EXPECT_INTERNAL_ERROR(filler->FillBlobWithEmptyImage(*blob, 2));
    // One column of padding makes bar 5 wide, and the blob's objects are 4 wide.
    EXPECT_INTERNAL_ERROR(filler->FillBlob(CRleImageWithPadding(bar.ToRle(), 1, 0, 0, 0), *blob, 0));
    // Each object now has depth 2 and width 2. A picture of 2 x 1 matches the width, and still the
    // depth rules it out.
    desc.SetDimSize(Lattix::BD_Depth, 2);
    desc.SetDimSize(Lattix::BD_Width, 2);
    blob = Lattix::CDnnBlob::CreateBlob(Lattix::GetDefaultCpuMathEngine(), Lattix::CT_Float, desc);
    EXPECT_INTERNAL_ERROR(filler->FillBlob(CPixels::Draw({"#."}).ToImage().Ptr(), *blob, 0));
    EXPECT_INTERNAL_ERROR(filler->FillBlob(CRleImageWithPadding(CPixels::Draw({"#."}).ToRle()), *blob, 0));
}

// A bilevel or gray image goes into three channels too, each pixel's value written three times.
TEST(FillerBase, FillsWholeBlobsAndTheirPlacesBeyondTheImages)
{
    const CDarknetDetectorDataFiller filler;
    Lattix::CBlobDesc desc;
    desc.SetDimSize(Lattix::BD_BatchWidth, 4);
    desc.SetDimSize(Lattix::BD_Width, 2);
    desc.SetDimSize(Lattix::BD_Channels, 3);
    CPtr<Lattix::CDnnBlob> blob =
        Lattix::CDnnBlob::CreateBlob(Lattix::GetDefaultCpuMathEngine(), Lattix::CT_Float, desc);
    // Here black is 0 and white 1, and the gray bytes 255 and 0 mean the same two. Two images go
    // into four objects.
    filler.FillBlob({CPtr<const Image::IImage>(CPixels::Draw({"#."}).ToImage()),
                        CPtr<const Image::IImage>(CPixels{2, 1, {255, 0}}.ToImage(TFormat::Gray))},
        *blob);
    std::vector<float> values(24);
    blob->CopyTo(values);
    std::vector<float> expected{0, 0, 0, 1, 1, 1, 0, 0, 0, 1, 1, 1};
    // The 12 values after the two images, objects 2 and 3, are background, which is white.
    expected.resize(24, 1.F);
    EXPECT_EQ(values, expected);

    CArray<CPtr<const Image::IImage>> five;
    for (int index = 0; index < 5; ++index) {
        five.Add(CPixels::Draw({"#."}).ToImage());
    }
    EXPECT_INTERNAL_ERROR(filler.FillBlob(five, *blob));
}

TEST(RleFiller, WritesStrokesAsWords)
{
    const CRleSourceBlobFiller filler;
    const CPixels picture = CPixels::Draw({".##.", "...."});
    Lattix::CDnnBatchBuffer buffer(1, Lattix::CT_Float, 8);
    filler.FillBuffer({CPtr<const Image::IImage>(picture.ToImage())}, 1, buffer);
    // Four leading words come first: the count of words after them, the height, the width and 0.
    // Then each row lists its strokes and closes with 0xFFFF7FFF, so the first row takes two words
    // and the empty second row one, 3 in all.
    EXPECT_EQ(wordsOf(buffer, 7), (std::vector<std::uint32_t>{3, 2, 4, 0, stroke(1, 3), 0xFFFF7FFF, 0xFFFF7FFF}));

    Lattix::CDnnBatchBuffer padded(1, Lattix::CT_Float, 18);
    // Padding is worked into the words: the blank row on top becomes a lone closing word, and two
    // columns on the left move the stroke from (1, 3) to (3, 5). The size given is the padded one,
    // 6 x 3.
    filler.FillBuffer(CArray<CRleImageWithPadding>{CRleImageWithPadding(picture.ToRle(), 2, 1, 0, 0)}, 1, padded);
    EXPECT_EQ(
        wordsOf(padded, 8), (std::vector<std::uint32_t>{4, 3, 6, 0, 0xFFFF7FFF, stroke(3, 5), 0xFFFF7FFF, 0xFFFF7FFF}));

    Lattix::CDnnBatchBuffer empty(1, Lattix::CT_Float, 15);
    // An empty object still has a closing word for each of its 3 rows, but height and width stay 0
    // in the leading words.
    filler.FillEmptyObject(3, 5, 1, empty, 0);
    EXPECT_EQ(wordsOf(empty, 7), (std::vector<std::uint32_t>{3, 0, 0, 0, 0xFFFF7FFF, 0xFFFF7FFF, 0xFFFF7FFF}));

    // Two strokes on 4 x 1 pixels need 7 words, and the object has 4.
    Lattix::CDnnBatchBuffer busy(1, Lattix::CT_Float, 4);
    EXPECT_INTERNAL_ERROR(filler.FillBuffer({CPtr<const Image::IImage>(CPixels::Draw({"#.#."}).ToImage())}, 1, busy));
    // The refusal comes before the first word is written, so the buffer keeps its zeros.
    EXPECT_EQ(wordsOf(busy, 4), std::vector<std::uint32_t>(4, 0));
    EXPECT_INTERNAL_ERROR(fill(filler, onePixel(TFormat::Gray, 0), 1));
    EXPECT_INTERNAL_ERROR(filler.FillObject(picture.ToImage(), 3, buffer, 0));
    EXPECT_INTERNAL_ERROR(filler.FillObject(CRleImageWithPadding(picture.ToRle()), 3, buffer, 0));
    EXPECT_FALSE(filler.IsFormatSupported(TFormat::Gray));
    EXPECT_FALSE(filler.IsFormatSupported(TFormat::Color));
    EXPECT_TRUE(filler.IsFormatSupported(TFormat::Bilevel));

    // Version 0 alone; a negative one passes the version test.
    EXPECT_ERROR(BadArchive, FromBytes<CRleSourceBlobFiller>(CBytes().Small(1)));
    EXPECT_EQ(ErrorOf([] { FromBytes<CRleSourceBlobFiller>(CBytes().Small(-1)); }), "");
}

TEST(DarknetFiller, WritesLightInZeroToOne)
{
    const CDarknetDetectorDataFiller filler;
    CPixels line = CPixels::Make(100, 4, [](int x, int y) { return y == 3 && x >= 10 && x < 20; });
    const std::vector<float> bilevel = objectOf(fill(filler, line.ToImage(), 3));
    for (int index = 0; index < static_cast<int>(bilevel.size()); ++index) {
        // Elements run row by row, three to a pixel, so the black ones are 930 up to but not
        // including 960.
        const bool isBlack = index >= (3 * 100 + 10) * 3 && index < (3 * 100 + 20) * 3;
        ASSERT_EQ(bilevel[index], isBlack ? 0.F : 1.F) << index;
    }
    EXPECT_EQ(objectOf(fill(filler, onePixel(TFormat::Color, 0xFF0000), 3)), (std::vector<float>{1, 0, 0}));
    // Only the third byte is set: (9798 x 255 + 16384) >> 15 = 76.
    EXPECT_EQ(objectOf(fill(filler, onePixel(TFormat::Color, 0xFF0000), 1)), std::vector<float>{76.F / 255.F});
    EXPECT_EQ(objectOf(fill(filler, onePixel(TFormat::Color, 0xFFFFFF), 1)), std::vector<float>{1});
    EXPECT_EQ(objectOf(fill(filler, onePixel(TFormat::Color, 0xFFFFFF), 3)), (std::vector<float>{1, 1, 1}));
    // Luma rounds: (9798 x 200 + 19235 x 100 + 3735 x 50 + 16384) >> 15 = 124.
    EXPECT_EQ(objectOf(fill(filler, onePixel(TFormat::Color, 50 | 100 << 8 | 200 << 16), 1)),
        std::vector<float>{124.F / 255.F});
    EXPECT_EQ(objectOf(fill(filler, onePixel(TFormat::Gray, 255), 1)), std::vector<float>{0});
    EXPECT_EQ(objectOf(fill(filler, onePixel(TFormat::Gray, 0), 3)), (std::vector<float>{1, 1, 1}));
    EXPECT_INTERNAL_ERROR(fill(filler, onePixel(TFormat::Gray, 0), 2));
    // The size of 4 fits bar, so what is refused is the padded RLE form itself.
    Lattix::CDnnBatchBuffer buffer(1, Lattix::CT_Float, 4);
    EXPECT_INTERNAL_ERROR(
        filler.FillBuffer(CArray<CRleImageWithPadding>{CRleImageWithPadding(bar.ToRle())}, 1, buffer));
    EXPECT_FALSE(filler.IsFormatSupported(static_cast<TFormat>(3)));
}

} // namespace

} // namespace Testing
