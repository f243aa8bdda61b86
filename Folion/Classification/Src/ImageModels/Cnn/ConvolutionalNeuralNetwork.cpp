#include "CnnBasedImageClassifierBody.h"
#include "ConvolutionalNeuralNetwork.h"
#include "RecordVersion.h"

namespace Folion {

namespace {

// The network of these records always took 20 x 20 images.
constexpr CSize InputImageSize{20, 20};

// The preprocessor that the records were written with, which another module provides.
constexpr const wchar_t* DefaultPreprocessorName = L"Folion.CjkSymbolsForWordFragmentsClassifierImagePreprocessor";

CClassificationTargets readTargets(CArchive& archive, int version, const CUnicodeString& name)
{
    CClassificationTargets targets;
    if (version == 0) {
        for (int count = archive.ReadCount(); count > 0; --count) {
            targets.Add(CClassificationTarget()).LoadFromOldClassifier(archive, name);
        }
    } else {
        archive >> targets;
    }
    return targets;
}

} // namespace

void SerializeCnnImageClassifier(std::unique_ptr<CImageClassifier>& slot, CArchive& archive)
{
    Require(archive.IsLoading(), "the old image classifiers are only read");
    const int version = SerializeRecordVersion(archive, 1);
    const auto name = archive.Read<CUnicodeString>();
    const auto basesNames = archive.Read<CArray<CUnicodeString>>();
    const CClassificationTargets targets = readTargets(archive, version, name);

    CreateObject<IImageToRleImageWithPaddingPreprocessor>(DefaultPreprocessorName);
    const auto preprocessor = archive.Read<CPtr<IImageToRleImageWithPaddingPreprocessor>>();

    CNN::CInputLayer inputLayer;
    archive >> inputLayer;
    CArray<CPtr<CNN::ILayer>> hiddenLayers;
    archive.SerializeRequired(hiddenLayers);
    CNN::COutputLayer outputLayer;
    archive >> outputLayer;

    const auto body = New<CCNNBasedRleImageClassifierBody>(InputImageSize, inputLayer, hiddenLayers, outputLayer);
    slot = std::make_unique<CImageClassifier>(name, basesNames, targets, preprocessor, body);
}

} // namespace Folion
