#include "Cnn/ConvolutionalNeuralNetwork.h"
#include "FakeModels.h"
#include "ModelSupport.h"
#include "OldImageClassifiers.h"

using namespace Folion;
using namespace Testing;

namespace {

// In the place of the module that provides the preprocessor: the glyph at the top left of 20 x 20.
class CCornerPreprocessor : public CMarginPreprocessor {
public:
    CRleImageWithPadding PreprocessRleImage(
        const CRLEImage& image, Image::ICompoundCoordinatesConverter*) const override
    {
        // The paddings bring the sum to 20 a side, so a glyph may be at most 20 x 20: one of 5 x 3
        // gets 15 and 17, one of 20 x 1 gets 0 and 19.
        return CRleImageWithPadding(image, 0, 0, 20 - image.Width(), 20 - image.Height());
    }
};

const auto registration =
    RegisterClass<CCornerPreprocessor>(L"Folion.CjkSymbolsForWordFragmentsClassifierImagePreprocessor");

std::unique_ptr<CImageClassifier> read(const COldImageClassifier& model)
{
    std::unique_ptr<CImageClassifier> slot;
    LoadBytes(OldImageClassifierRecord(model), [&](CArchive& archive) { SerializeCnnImageClassifier(slot, archive); });
    return slot;
}

CUnicodeString classify(const CImageClassifier& classifier, const std::vector<std::string>& glyph)
{
    CArray<CClassificationTarget> result;
    classifier.Classify(CImageClassifier::CRleImages{CPixels::Draw(glyph).ToRle()}, result);
    return result.First().GetDescription();
}

TEST(LegacyLoader, ReadsBothVersionsIntoAClassifierOverTheOwnNetwork)
{
    for (const int version : {0, 1}) {
        const auto classifier = read({.Version = version});
        EXPECT_EQ(classifier->GetName(), L"Symbols");
        EXPECT_EQ(classifier->GetBasesNames(), CArray<CUnicodeString>{L"Base"});
        EXPECT_EQ(classifier->GetTargets()[1].GetDescription(), version == 0 ? L"VertWord" : L"Right");
        EXPECT_TRUE(classifier->GetTrainingParams().IsEmpty());
        // The cast succeeds only if the class name in the record was resolved through the
        // registration above.
        EXPECT_NE(dynamic_cast<const CCornerPreprocessor*>(classifier->GetImagePreprocessor()), nullptr);
        // Compared with the target's own description, as the names differ between versions. Here
        // the ink is in columns 0 and 1, below in columns 15 to 19.
        EXPECT_EQ(classify(*classifier, {"##...", "##...", "##..."}), classifier->GetTargets()[0].GetDescription());
        EXPECT_EQ(
            classify(*classifier, {std::string(15, '.') + "#####"}), classifier->GetTargets()[1].GetDescription());
    }
    EXPECT_EQ(read({.Preprocessor = COldImageClassifier::TPreprocessor::None})->GetImagePreprocessor(), nullptr);
}

TEST(LegacyLoader, LeavesTheSlotAloneWhenTheRecordFails)
{
    // Filled by a good load first, so that a failed one has something to overwrite.
    std::unique_ptr<CImageClassifier> slot = read({});
    const CImageClassifier* before = slot.get();
    const auto load = [&](const COldImageClassifier& model) {
        return ErrorOf([&] {
            LoadBytes(OldImageClassifierRecord(model),
                [&](CArchive& archive) { SerializeCnnImageClassifier(slot, archive); });
        });
    };
    EXPECT_EQ(load({.TargetsCount = 1}), "InternalError ImageClassifier 47");
    EXPECT_EQ(load({.ClassesCount = 1}), BadArchive);
    EXPECT_EQ(load({.Version = -1}), BadArchive);
    EXPECT_EQ(slot.get(), before);
    // Only the preprocessor's class name differs from the record that loads above.
    const std::string plain = Replaced(OldImageClassifierRecord({}), CBytes().NewClass(CjkPreprocessorName).Get(),
        CBytes().NewClass("Testing.PlainPreprocessor").Get());
    EXPECT_ERROR(BadArchive, LoadBytes(plain, [&](CArchive& archive) { SerializeCnnImageClassifier(slot, archive); }));
}

} // namespace
