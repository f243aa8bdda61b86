/*
 * Runs a whole image classifier, read from XML, on images whose answer depends only on how many
 * pixels are black. The helpers write a network that counts black pixels, draw images with a given
 * count and compute the expected probability. Images reach the body either as run-length images
 * with margins or as samples of plain images, and both ways must give the same numbers and append
 * them to the caller's results. The remaining tests check which XML texts and archives are
 * refused.
 */
#include "Cnn/CnnBasedImageClassifierBody.h"
#include "ImageSupport.h"
#include "ModelSupport.h"

#include <cmath>

using namespace Folion;
using namespace Testing;

namespace {

// A 1 x 1 kernel that passes the pixels on, no hidden layers, and an output layer whose first class counts the black
// pixels: the first probability of b black pixels is s(b) / (s(b) + 1/2), with s the logistic function.
std::string bodyXml(int width, int height)
{
    // A 1 x 1 kernel keeps the size of the image, so each output row needs width * height weights.
    // A tab follows every number, the last one included.
    std::string ones, zeros;
    for (int index = 0; index < width * height; ++index) {
        ones += "1\t";
        zeros += "0\t";
    }
    return R"(<ClassifierBody ExternalName="Folion.CNNBasedImageClassifierBody" Version="0">
        <InputImageSize Height=")"
        + std::to_string(height) + "\" Width=\"" + std::to_string(width) + R"("/>
        <InputLayer ActivationFunctionType="PositivePart"><Kernel FreeTerm="0"><Matrix><Row Value="1	"/></Matrix></Kernel></InputLayer>
        <HiddenLayers/>
        <OutputLayer><Weights><Row Value=")"
        + ones + "\"/><Row Value=\"" + zeros + R"("/></Weights><FreeTerms Value="0	0	"/></OutputLayer>
        </ClassifierBody>)";
}

CPtr<IImageClassifierBody> loadBody(const std::string& text)
{
    return IImageClassifierBody::Load(CXmlText(text).Root());
}

// The second class has zero weights, so its logistic value is 1/2 whatever the image, and the two
// values are scaled to sum to 1. No black pixels give 0.5; two give 0.8808 / 1.3808, about 0.638.
double countingProbability(int blackPixels)
{
    const double logistic = 1 / (std::exp(-blackPixels) + 1);
    return logistic / (logistic + 0.5);
}

CPixels blackPixels(int width, int height, int count)
{
    // Pixels turn black row by row from the top: 5 of them at width 3 fill the first row and two
    // pixels of the second.
    return CPixels::Make(width, height, [&](int x, int y) { return y * width + x < count; });
}

TEST(CnnBody, AnswersEveryImageOfABatch)
{
    const CPtr<IImageClassifierBody> body = loadBody(bodyXml(3, 4));
    EXPECT_EQ(body->GetBatchSize(), 1);
    // The entry with 7 was there before the calls and must stay: answers are appended, and an
    // empty batch adds none.
    CArray<CFloatVector> result{{7}};
    body->EstimateProbabilities(CArray<CRleImageWithPadding>(), result);
    EXPECT_EQ(result.Size(), 1);
    // Each image must come to 3 x 4 with its margins, of which the first and third widen it and
    // the second and fourth add height: 1 x 2 with 1 on every side, and 3 x 1 with 3 more rows.
    // The margins count as white, so the black pixels stay 0 and 2. Three images are answered in
    // one call although the batch size is 1.
    const CArray<CRleImageWithPadding> images{CRleImageWithPadding(blackPixels(1, 2, 0).ToRle(), 1, 1, 1, 1),
        CRleImageWithPadding(blackPixels(3, 4, 5).ToRle()),
        CRleImageWithPadding(blackPixels(3, 1, 2).ToRle(), 0, 3, 0, 0)};
    body->EstimateProbabilities(images, result);
    ASSERT_EQ(result.Size(), 4);
    EXPECT_EQ(result[0][0], 7);
    for (const auto& [index, black] : {std::pair{1, 0}, {2, 5}, {3, 2}}) {
        EXPECT_NEAR(result[index][0], countingProbability(black), 1e-15) << index;
        EXPECT_NEAR(result[index][1], 1 - countingProbability(black), 1e-15) << index;
    }
    // One margin less makes the width 1 + 1 + 0 = 2, not 3.
    EXPECT_ERROR("InternalError CNNBasedImageClassifierBody 62",
        body->EstimateProbabilities({CRleImageWithPadding(blackPixels(1, 2, 0).ToRle(), 1, 1, 0, 1)}, result));
}

TEST(CnnBody, TakesOneSampleOfOneImageOfItsSize)
{
    const CPtr<IImageClassifierBody> body = loadBody(bodyXml(20, 20));
    // The margins count: 16 x 18 inside 2, 1, 2, 1 is 20 x 20.
    CArray<CFloatVector> result;
    body->EstimateProbabilities({CRleImageWithPadding(blackPixels(16, 18, 30).ToRle(), 2, 1, 2, 1)}, result);
    EXPECT_ERROR("InternalError CNNBasedImageClassifierBody 62",
        body->EstimateProbabilities({CRleImageWithPadding(blackPixels(16, 18, 30).ToRle(), 2, 1, 1, 1)}, result));

    CPointerArray<CArray<CPtr<const Image::IImage>>> samples;
    samples.Add(std::make_unique<CArray<CPtr<const Image::IImage>>>());
    samples[0]->Add(blackPixels(20, 20, 30).ToImage().Ptr());
    body->EstimateProbabilities(samples, result);
    // Two entries in all, one from each successful call; the refused call between them added
    // nothing. The 30 black pixels lie elsewhere in this image, yet the answer is equal to the
    // last bit.
    ASSERT_EQ(result.Size(), 2);
    EXPECT_EQ(result[1][0], result[0][0]);
    EXPECT_NEAR(result[1][0], countingProbability(30), 1e-15);

    // From here each step spoils one thing and undoes the one before, so that each error has a
    // single cause: two images in the sample, two samples, a height of 19, a null image.
    samples[0]->Add(samples[0]->First());
    EXPECT_ERROR("InternalError CNNBasedImageClassifierBody 72", body->EstimateProbabilities(samples, result));
    samples[0]->DeleteLast();
    samples.Add(std::make_unique<CArray<CPtr<const Image::IImage>>>(*samples[0]));
    EXPECT_ERROR("InternalError CNNBasedImageClassifierBody 71", body->EstimateProbabilities(samples, result));
    samples.DeleteAt(1);
    samples[0]->First() = blackPixels(20, 19, 0).ToImage().Ptr();
    EXPECT_ERROR("InternalError CNNBasedImageClassifierBody 75", body->EstimateProbabilities(samples, result));
    samples[0]->First() = nullptr;
    EXPECT_INTERNAL_ERROR(body->EstimateProbabilities(samples, result));
}

TEST(CnnBody, ReadsItsXmlForm)
{
    const std::string text = bodyXml(3, 4);
    CArray<CFloatVector> result;
    // A version above 0 still loads, while a negative or missing one is among the errors below.
    loadBody(Replaced(text, "Version=\"0\"", "Version=\"7\""))
        ->EstimateProbabilities({CRleImageWithPadding(blackPixels(3, 4, 2).ToRle())}, result);
    EXPECT_NEAR(result[0][0], countingProbability(2), 1e-15);
    for (const auto& [pieceText, replacementText] : {std::pair{"Version=\"0\"", "Version=\"-1\""},
             {"Version=\"0\"", ""}, {"<HiddenLayers/>", ""}, {"Height=\"4\"", ""}, {"Width=\"3\"", "Width=\"3.5\""},
             {"<FreeTerms Value=\"0	0	\"/>", ""}, {"ActivationFunctionType=\"PositivePart\"", ""}}) {
        // Copies, which a lambda can take.
        const std::string piece = pieceText, replacement = replacementText;
        EXPECT_ERROR(XmlError, loadBody(Replaced(text, piece, replacement))) << piece << " -> " << replacement;
    }
    // The named class exists but is not a layer, so it is refused by its type.
    EXPECT_ERROR("InternalError Errors 154",
        loadBody(Replaced(text, "<HiddenLayers/>",
            R"(<HiddenLayers><L ExternalName="Folion.CNNBasedImageClassifierBody"/></HiddenLayers>)")));
}

TEST(CnnBody, ChecksItsArchiveForm)
{
    const CPtr<IImageClassifierBody> body = loadBody(bodyXml(3, 4));
    const auto read = FromBytes<CPtr<IImageClassifierBody>>(ToBytes(body));
    CArray<CFloatVector> result;
    read->EstimateProbabilities({CRleImageWithPadding(blackPixels(3, 4, 12).ToRle())}, result);
    EXPECT_NEAR(result[0][0], countingProbability(12), 1e-15);
    // The name of the stored forms reads as well.
    EXPECT_EQ(GetObjectClassName(*CreateObject<IObject>(L"Folion.CNNBasedRleImageClassifierBody")),
        L"Folion.CNNBasedImageClassifierBody");
    // A body created by name and not yet loaded has nothing valid to store, so writing it fails.
    EXPECT_ERROR(BadArchive, ToBytes(CreateObject<IImageClassifierBody>(L"Folion.CNNBasedImageClassifierBody")));
    // The version and the two sizes, 3 and 4, stand next to each other in the record. A width of 0
    // put in their place must be refused on reading.
    EXPECT_ERROR(BadArchive,
        FromBytes<CPtr<IImageClassifierBody>>(
            Replaced(ToBytes(body), CBytes().Small(0).Int(3).Int(4).Get(), CBytes().Small(0).Int(0).Int(4).Get())));
}

} // namespace
