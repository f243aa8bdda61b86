/*
 * Checks the image classifier mostly against a fake body, which gives prepared answers in turn and
 * records in a shared journal what it was handed. A test makes a classifier from a few probability
 * vectors, runs images through it, then compares both the results and the journal. One test puts a
 * real network with hand-set weights behind the classifier to read its input size. The last ones
 * build archive bytes and XML text by hand and check what loading accepts, refuses and writes
 * back.
 */
#include "Dnn/LtxCNNBasedImageClassifierBody.h"
#include "FakeModels.h"
#include "InkFiller.h"
#include "ModelSupport.h"

#include <Folion/ImageModels/ImageClassifier.h>

using namespace Folion;
using namespace Testing;

namespace {

const CClassificationTargets twoTargets{CClassificationTarget(L"a"), CClassificationTarget(L"b")};

class ImageClassifier : public testing::Test {
protected:
    // The journal outlives a test, and the tests compare its full counts and positions, so entries
    // left by an earlier test would break them.
    void SetUp() override { CBodyJournal::Clear(); }

    static CImageClassifier make(CArray<CFloatVector> answers, int batchSize = 0,
        const IImagePreprocessor* preprocessor = nullptr, const CClassificationTargets& targets = twoTargets)
    {
        return CImageClassifier(L"Glyphs", {L"Base"}, targets, preprocessor, FakeBody(std::move(answers), batchSize));
    }

    static CImageClassifier::CImages images(int count)
    {
        CImageClassifier::CImages result;
        for (int index = 0; index < count; ++index) {
            // Each image is one pixel wider than the one before, all of height 1, so the second is
            // 2 x 1. The sizes expected in the tests rest on this.
            result.Add(CPixels::Make(index + 1, 1, [](int, int) { return 1; }).ToImage().Ptr());
        }
        return result;
    }
    static CImageClassifier::CRleImages rleImages(int count)
    {
        CImageClassifier::CRleImages result;
        for (int index = 0; index < count; ++index) {
            result.Add(CPixels::Make(index + 1, 1, [](int, int) { return 1; }).ToRle());
        }
        return result;
    }
};

TEST_F(ImageClassifier, NeedsTwoTargetsAndAValidBody)
{
    const CClassificationTargets one{CClassificationTarget(L"a")};
    EXPECT_ERROR("InternalError ImageClassifier 47", make({{1}}, 0, nullptr, one));
    EXPECT_ERROR("InternalError ImageClassifier 47", CImageClassifier(L"X", {}, twoTargets, nullptr, nullptr));
    // The body is marked invalid before it is handed over, because the constructor is what has to
    // refuse it. One target, no body and an invalid body all give the same error.
    auto invalid = FakeBody({});
    invalid->Invalid = true;
    EXPECT_ERROR("InternalError ImageClassifier 47", CImageClassifier(L"X", {}, twoTargets, nullptr, invalid));

    CImageClassifier classifier = make({{1, 0}});
    EXPECT_INTERNAL_ERROR(classifier.SetBody(nullptr));
    EXPECT_INTERNAL_ERROR(classifier.SetImagePreprocessor(nullptr));
    // The classifier was made without a preprocessor, so this first one is accepted; a second is
    // refused, even of the same class.
    classifier.SetImagePreprocessor(New<CPlainPreprocessor>());
    EXPECT_INTERNAL_ERROR(classifier.SetImagePreprocessor(New<CPlainPreprocessor>()));
    EXPECT_EQ(classifier.GetTargetAssociatedWith(L"b"), twoTargets[1]);
    EXPECT_TRUE(classifier.IsAnyTargetAssociatedWith(L"a"));
    EXPECT_INTERNAL_ERROR(classifier.GetTargetAssociatedWith(L"c"));
    EXPECT_INTERNAL_ERROR(CImageClassifier().GetBatchSize());
}

TEST_F(ImageClassifier, TakesItsInputSizeFromTheOneSourceOfItsNetwork)
{
    const auto bodyOf = [](int sources) {
        CHandNetwork network;
        std::string last;
        for (int source = 0; source < sources; ++source) {
            last = network.Source(source == 0 ? "first" : "second", 2, 3, 5, 1, WhitePositive());
        }
        // Only the last source feeds the layer. Its 30 weights are 3 x 5 pixels of one channel for
        // two outputs; the 2 objects of the source do not count.
        network.Sink(network.FullyConnected(last, std::vector<float>(30, 0.f), {0, 0}));
        auto body = New<CLattixCNNBasedRleImageClassifierBody>();
        body->SetCnnWrapper(network.Wrapper);
        return body;
    };
    EXPECT_EQ(CImageClassifier(L"Net", {}, twoTargets, nullptr, bodyOf(1)).GetInputImageSize(), (CSize{5, 3}));
    EXPECT_INTERNAL_ERROR(CImageClassifier(L"Net", {}, twoTargets, nullptr, bodyOf(2)).GetInputImageSize());
    EXPECT_ERROR("InternalError Errors 154", make({{1, 0}}).GetInputImageSize());
}

TEST_F(ImageClassifier, RleImagesGetMarginsOnlyFromAPreprocessorOfTheRleKind)
{
    const CImageClassifier margined = make({{1, 0}}, 0, New<CMarginPreprocessor>());
    const CImageClassifier plain = make({{1, 0}}, 0, New<CPlainPreprocessor>());
    CArray<CFloatVector> probabilities;
    margined.EstimateProbabilitiesForBatch(rleImages(2), probabilities);
    plain.EstimateProbabilitiesForBatch(rleImages(1), probabilities);
    const auto& seen = CBodyJournal::Get().RleImages;
    ASSERT_EQ(seen.size(), 3u);
    // The second RLE image is 2 x 1 and gains 4 columns and 2 rows. The third entry comes from the
    // classifier with the plain preprocessor and keeps its 1 x 1.
    EXPECT_EQ(seen[1].GetPaddedImageSize(), (CSize{6, 3}));
    EXPECT_EQ(seen[2].GetPaddedImageSize(), (CSize{1, 1}));
    // Both calls wrote to the same array, so a size of 1 shows that the second call replaced the
    // two results of the first.
    EXPECT_EQ(probabilities.Size(), 1);

    // Images pass through any preprocessor, and unchanged without one.
    const CImageClassifier::CImages two = images(2);
    make({{1, 0}}).EstimateProbabilitiesForBatch(two, probabilities);
    plain.EstimateProbabilitiesForBatch(two, probabilities);
    const auto& seenImages = CBodyJournal::Get().Images;
    ASSERT_EQ(seenImages.size(), 4u);
    // Pointers are compared here: without a preprocessor the body gets the very same image object.
    // The plain preprocessor turns the 2 x 1 image into 2 x 2.
    EXPECT_EQ(seenImages[1], two[1]);
    EXPECT_EQ(seenImages[3]->GetInfo().Size(), (CSize{2, 2}));
}

TEST_F(ImageClassifier, HandsTheBodyNoMoreThanItsBatchSize)
{
    CArray<CFloatVector> probabilities;
    make({}, 2).EstimateProbabilitiesForBatch(images(5), probabilities);
    make({}, 2).EstimateProbabilitiesForBatch(rleImages(3), probabilities);
    // Five images go in batches of 2, 2 and 1, then three RLE images in batches of 2 and 1.
    EXPECT_EQ(CBodyJournal::Get().BatchSizes, (std::vector{2, 2, 1, 2, 1}));
    ASSERT_EQ(probabilities.Size(), 3);
    // Counted from 0 over both calls, the five images are 0 to 4 and the RLE images 5 to 7, so the
    // last result belongs to the last image.
    EXPECT_EQ(probabilities[2][0], 7);
    // An empty list of RLE images still reaches the body, as a batch of 0, and empties the
    // results. An empty list of images is an error instead.
    make({}, 0).EstimateProbabilitiesForBatch(CImageClassifier::CRleImages(), probabilities);
    EXPECT_TRUE(probabilities.IsEmpty());
    EXPECT_EQ(CBodyJournal::Get().BatchSizes.back(), 0);
    EXPECT_INTERNAL_ERROR(make({}).EstimateProbabilitiesForBatch(images(0), probabilities));
}

TEST_F(ImageClassifier, ClassifiesByTheFirstLargestProbability)
{
    CArray<CClassificationTarget> result;
    // Two answers serve three images in turn. The tie of 0.5 and 0.5 goes to the first target, so
    // the result is a, b, a.
    make({{0.5, 0.5}, {0.2, 0.8}}).Classify(rleImages(3), result);
    EXPECT_EQ(result, (CArray<CClassificationTarget>{twoTargets[0], twoTargets[1], twoTargets[0]}));
    // The result still holds three targets from the call above, which an empty input has to clear.
    make({{0.5, 0.5}}).Classify(CImageClassifier::CRleImages(), result);
    EXPECT_TRUE(result.IsEmpty());
    // Every vector is held against the targets, not only the first.
    EXPECT_INTERNAL_ERROR(make({{0.5, 0.5}, {0.1, 0.2, 0.7}}).Classify(images(2), result));
}

TEST_F(ImageClassifier, TurnsProbabilitiesIntoQualities)
{
    // A quality is the probability x 1024 with the fraction dropped: 0.9999 gives 1023.9 and so
    // 1023, 0.0001 gives 0, and 1 gives 1024.
    const CImageClassifier classifier = make({{0.0001, 0.9999}, {0, 1}});
    CArray<CQuality> qualities;
    classifier.EstimateProbabilityForBatch(images(2), twoTargets[1], qualities);
    EXPECT_EQ(qualities, (CArray<CQuality>{CQuality(1023), CQuality(1024)}));
    // Images append, RLE images replace.
    classifier.EstimateProbabilityForBatch(images(2), CArray{twoTargets[0], twoTargets[1]}, qualities);
    // With an array of targets each image is asked about the target at its own index. The two new
    // qualities follow the two already there, so index 2 is the first image against the first
    // target.
    EXPECT_EQ(qualities.Size(), 4);
    EXPECT_EQ(qualities[2], CQuality(0));
    classifier.EstimateProbabilityForBatch(rleImages(1), twoTargets[0], qualities);
    EXPECT_EQ(qualities, (CArray<CQuality>{CQuality(0)}));
    // This is the sixth image of the test, so it takes the second answer, {0, 1}, and gives 1024
    // where the first would give 1023.
    EXPECT_EQ(classifier.EstimateProbability(images(1)[0], twoTargets[1]), CQuality(1024));

    EXPECT_INTERNAL_ERROR(classifier.EstimateProbabilityForBatch(images(1), CClassificationTarget(L"c"), qualities));
    EXPECT_INTERNAL_ERROR(classifier.EstimateProbabilityForBatch(images(2), CArray{twoTargets[0]}, qualities));
    EXPECT_INTERNAL_ERROR(classifier.EstimateProbabilityForBatch(rleImages(2), CArray{twoTargets[0]}, qualities));
    // The two values sum to 1, so a check of the sum alone would let them through; it is their
    // range that is refused.
    EXPECT_INTERNAL_ERROR(make({{1.5, -0.5}}).EstimateProbabilityForBatch(images(1), twoTargets[0], qualities));
}

CBytes classifierRecord(int version, int targetsCount)
{
    CBytes bytes;
    bytes.Small(version).String("Glyphs").Strings({"Base"}).Int(targetsCount);
    for (int target = 0; target < targetsCount; ++target) {
        bytes.Target(std::string(1, static_cast<char>('a' + target)));
    }
    // The training parameters, here one pair, stand in the record from version 1 on. A version 0
    // record goes straight from the targets to the preprocessor and must load with none.
    if (version >= 1) {
        bytes.Int(1).String("Epochs").String("3");
    }
    // No preprocessor, then a fake body with one answer and no batch size.
    return bytes.Small(0).NewClass("Testing.FakeBody").Int(1).Doubles({0.5, 0.5}).Int(0).Byte(0);
}

TEST_F(ImageClassifier, ReadsAndChecksItsArchiveRecord)
{
    const auto current = FromBytes<CImageClassifier>(classifierRecord(1, 2));
    EXPECT_EQ(current.GetName(), L"Glyphs");
    EXPECT_EQ(current.GetTrainingParams().Get(L"Epochs"), L"3");
    // Writing the object back must give the same bytes, so a change to the order or the version of
    // the record fails here.
    EXPECT_EQ(ToBytes(current), classifierRecord(1, 2).Get());
    EXPECT_TRUE(FromBytes<CImageClassifier>(classifierRecord(0, 2)).GetTrainingParams().IsEmpty());
    EXPECT_ERROR(BadArchive, FromBytes<CImageClassifier>(classifierRecord(1, 1)));
    // The record now names a preprocessor class where the body belongs, so the class of the object
    // read is checked too.
    EXPECT_ERROR(BadArchive,
        FromBytes<CImageClassifier>(Replaced(classifierRecord(1, 2), CBytes().NewClass("Testing.FakeBody").Get(),
            CBytes().NewClass("Testing.MarginPreprocessor").Get())));
}

// The second target stands in an element named T, so reading both shows that the names of these
// elements do not matter.
std::string classifierXml(const std::string& preprocessor = "")
{
    return R"(<RleImageClassifier Version="1" Name="Glyphs"><BasesNames><Item BaseName="Base"/></BasesNames>
        <Targets><Target Version="1" Description="a" IsInverted="false"/><T Version="1" Description="b" IsInverted="false"/></Targets>
        )"
        + preprocessor + R"(<ClassifierBody ExternalName="Testing.FakeBody" BatchSize="3"/></RleImageClassifier>)";
}

TEST_F(ImageClassifier, ReadsItsXmlWithoutCheckingTheModel)
{
    CImageClassifier classifier;
    classifier.Load(CXmlText(classifierXml()).Root());
    EXPECT_EQ(classifier.GetTargets(), twoTargets);
    EXPECT_EQ(classifier.GetBatchSize(), 3);
    EXPECT_EQ(classifier.GetImagePreprocessor(), nullptr);
    const CXmlText stored;
    CXMLElement root = stored.Root();
    classifier.Store(root);
    EXPECT_THAT(stored.Text(), testing::HasSubstr(R"(<ClassifierBody ExternalName="Testing.FakeBody" BatchSize="3")"));

    CImageClassifier later;
    later.Load(CXmlText(Replaced(classifierXml(), "Version=\"1\" Name", "Version=\"7\" Name")).Root());
    // The second load goes into the same object, and the one target left shows that the list is
    // replaced. XML accepts a single target, which the constructor and the archive refuse.
    later.Load(
        CXmlText(Replaced(classifierXml(), "<T Version=\"1\" Description=\"b\" IsInverted=\"false\"/>", "")).Root());
    EXPECT_EQ(later.GetTargets().Size(), 1);
    // Each pair spoils one thing in the valid text: a negative version, a version that is no
    // number, then a missing name, base name, body and list of bases.
    for (const auto& [pieceText, replacementText] : {std::pair{"Version=\"1\" Name", "Version=\"-1\" Name"},
             {"Version=\"1\" Name", "Version=\"x\" Name"}, {"Name=\"Glyphs\"", ""}, {" BaseName=\"Base\"", ""},
             {"ClassifierBody", "Body"}, {R"(<BasesNames><Item BaseName="Base"/></BasesNames>)", ""}}) {
        // Copies, which a lambda can take.
        const std::string piece = pieceText, replacement = replacementText;
        EXPECT_ERROR(XmlError, CImageClassifier().Load(CXmlText(Replaced(classifierXml(), piece, replacement)).Root()))
            << piece << " -> " << replacement;
    }
}

TEST_F(ImageClassifier, TakesOnlyRlePreprocessorsFromXmlButAnyFromArchives)
{
    CImageClassifier margined;
    margined.Load(CXmlText(classifierXml(R"(<ImagePreprocessor ExternalName="Testing.MarginPreprocessor"/>)")).Root());
    EXPECT_NE(dynamic_cast<const CMarginPreprocessor*>(margined.GetImagePreprocessor()), nullptr);

    CImageClassifier plain = make({{1, 0}}, 0, New<CPlainPreprocessor>());
    const CXmlText stored("<RleImageClassifier/>");
    CXMLElement root = stored.Root();
    plain.Store(root);
    // Storing the plain preprocessor succeeds, and the refusal comes when the text is loaded. The
    // archive below gives the same classifier back with its preprocessor.
    EXPECT_INTERNAL_ERROR(CImageClassifier().Load(CXmlText(stored.Text()).Root()));
    const auto read = FromBytes<CImageClassifier>(ToBytes(plain));
    EXPECT_NE(dynamic_cast<const CPlainPreprocessor*>(read.GetImagePreprocessor()), nullptr);
}

} // namespace
