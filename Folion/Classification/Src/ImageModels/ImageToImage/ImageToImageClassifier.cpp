/*
 * Runs a network that turns an image, alone or paired with one additional image, into gray maps
 * for the targets. Classify optimizes the network when needed, matches the inputs to its sources,
 * preprocesses them and picks a strategy by the area of the image: one run over the whole or a run
 * for each tile. The network sits in CBody, and isNetOptimized tells whether it has been
 * optimized, so code that replaces or reloads the network has to reset that flag. The names of the
 * sources decide which input is the main one.
 */
#include "AdjustToCertainResolutionImagePreprocessor.h"
#include "ImageToImageStrategies.h"

#include <Folion/Core/MathEngineOwner.h>
#include <Folion/ImageModels/ImageToImageClassifier.h>
#include <Toolset/DnnTools.h>

namespace Folion {

namespace {

// Records from version 2 on hold allLayersPreprocessor, and those of version 0 end in two more
// integers. Serialize branches on both.
constexpr int CurrentVersion = 2;

bool isNamed(const Lattix::CSourceLayer* layer, std::string_view name)
{
    return std::string_view(layer->GetName()) == name;
}

bool isNamedNoCase(const Lattix::CSourceLayer* layer, std::string_view name)
{
    return std::ranges::equal(std::string_view(layer->GetName()), name, [](char a, char b) {
        // std::tolower is undefined for a negative char other than EOF, hence the casts to
        // unsigned char.
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
}

// The shape alone: a loaded network's source blob is made only when it runs.
const Lattix::CBlobDesc& descOf(const Lattix::CSourceLayer* layer)
{
    Require(layer->GetBlobDesc() != nullptr, "the source {} has no blob", layer->GetName());
    return *layer->GetBlobDesc();
}

// Gives 1 for one channel and 2 for three. Kind 0 does not come from here: GetMainInputParams
// gives it to a source named "BWImage".
int kindOfChannels(int channels)
{
    Require(channels == 1 || channels == 3, "a source of {} channels takes no image", channels);
    return channels == 1 ? 1 : 2;
}

// The divisor of an additional source against the "BWImage" one, or 0 when it does not divide evenly.
int scaleDivisor(const Lattix::CBlobDesc& main, const Lattix::CBlobDesc& other)
{
    const int height = other.DimSize(Lattix::BD_Height);
    const int width = other.DimSize(Lattix::BD_Width);
    const int mainHeight = main.DimSize(Lattix::BD_Height);
    const int mainWidth = main.DimSize(Lattix::BD_Width);
    // Both sides must divide evenly and by the same factor. Against a main source of 512 x 512,
    // one of 256 x 256 gives 2, one of 256 x 128 gives 0 because the factors are 2 and 4, and one
    // of 1024 x 1024 gives 0 because 512 % 1024 is not 0. The sides of the other source must not
    // be zero.
    if (mainHeight % height != 0 || mainWidth % width != 0 || mainHeight / height != mainWidth / width) {
        return 0;
    }
    return mainHeight / height;
}

// The source of the pair's main image: "BWImage" first, or "GrayImage" and then "BWImage", in any case.
int pairMainSource(const CArray<Lattix::CSourceLayer*>& layers)
{
    // Reads up to two layers without counting them. Classify calls this only in the branch with
    // one additional input, where the network has exactly two sources.
    if (isNamedNoCase(layers[0], "BWImage")) {
        return 0;
    }
    Require(isNamedNoCase(layers[0], "GrayImage") && isNamedNoCase(layers[1], "BWImage"),
        "the sources {} and {} are not \"GrayImage\" and \"BWImage\"", layers[0]->GetName(), layers[1]->GetName());
    return 1;
}

// The whole image at once when asked or when it is at most four times the reference area; tiles otherwise.
std::unique_ptr<IImageToImageClassificationStrategy> strategyFor(
    Lattix::CDnnWrapper& network, const Image::IImage& prepared, int referenceArea, bool isWholeImageForced)
{
    // Widened to 64 bits before the multiplication, since the area of a large image can exceed an
    // int.
    const std::int64_t imageArea = std::int64_t{prepared.GetInfo().Width} * prepared.GetInfo().Height;
    // For a source of 512 x 512 the limit is 4 * 262144 = 1048576 pixels: an image of 1024 x 1024
    // still goes in one run, and one of 1025 x 1024 is tiled. The strategy works on the given
    // network, which therefore has to outlive it.
    if (isWholeImageForced || imageArea <= 4 * std::int64_t{referenceArea}) {
        return std::make_unique<CAdaptiveImageToImageClassificationStrategy>(network);
    }
    return std::make_unique<CTilingImageToImageClassificationStrategy>(network);
}

} // namespace

struct CImageToImageClassifier::CBody : CFastObject {
    Lattix::CDnnWrapper Network{CMathEngineOwner::GetMathEngine()};
};

CImageToImageClassifier::CImageToImageClassifier() : body(New<CBody>()) {}

CImageToImageClassifier::CImageToImageClassifier(
    const CUnicodeString& name, const CArray<CUnicodeString>& basesNames, const CClassificationTargets& targets) :
    CNamedImageModel(name, basesNames), targets(targets), body(New<CBody>())
{}

CImageToImageClassifier::CImageToImageClassifier(const CUnicodeString& name, const CArray<CUnicodeString>& basesNames,
    const CClassificationTargets& targets, const IImagePreprocessor* preprocessor) :
    CImageToImageClassifier(name, basesNames, targets)
{
    Require(preprocessor != nullptr, "the preprocessor is null");
    imagePreprocessor = preprocessor;
}

// The preprocessor given here serves the branch of Classify for two images, which it takes
// together. The one given to the constructor above serves the branch for a single image.
CImageToImageClassifier::CImageToImageClassifier(const CUnicodeString& name, const CArray<CUnicodeString>& basesNames,
    const CClassificationTargets& targets, const ISeveralLayersPreprocessor* preprocessor) :
    CImageToImageClassifier(name, basesNames, targets)
{
    Require(preprocessor != nullptr, "the preprocessor is null");
    allLayersPreprocessor = preprocessor;
}

// The copy points to the same body, so both classifiers run one network, and SetCnnWrapper on
// either of them changes it for both.
CImageToImageClassifier::CImageToImageClassifier(const CImageToImageClassifier& other) :
    CNamedImageModel(other),
    targets(other.targets),
    trainingParams(other.trainingParams),
    imagePreprocessor(other.imagePreprocessor),
    allLayersPreprocessor(other.allLayersPreprocessor),
    body(other.body)
{}

CImageToImageClassifier::~CImageToImageClassifier() = default;

// Gives out a network that can be changed even from const methods, because Classify has to
// optimize and run it.
Lattix::CDnnWrapper& CImageToImageClassifier::network() const
{
    Require(body != nullptr, "the image-to-image classifier {} has no network", name);
    return body->Network;
}

const Lattix::CDnnWrapper& CImageToImageClassifier::GetCnnWrapper() const
{
    return network();
}

void CImageToImageClassifier::SetCnnWrapper(const Lattix::CDnnWrapper& source)
{
    // The network is copied into the wrapper that the body already holds. The steps after it
    // depend on that: the new network has not been optimized yet, and the preprocessor must read
    // its tile from the new sources.
    source.DuplicateWrapper(network());
    isNetOptimized = false;
    adjustPreprocessorToNetwork();
}

// A preprocessor that brings images to whole tiles learns the network's tile.
void CImageToImageClassifier::adjustPreprocessorToNetwork()
{
    const auto* adjusting = dynamic_cast<const CAdjustToCertainResolutionImagePreprocessor*>(imagePreprocessor.Ptr());
    const CArray<const Lattix::CBlobDesc*> sources = network().GetSourceDescs();
    // Without a source or its description there is no size to pass on, and the preprocessor keeps
    // the one it has. Other kinds of preprocessor, or none, make the cast give null.
    if (adjusting != nullptr && !sources.IsEmpty() && sources.First() != nullptr) {
        const_cast<CAdjustToCertainResolutionImagePreprocessor*>(adjusting)->SetNetInputSize(
            {sources.First()->Width(), sources.First()->Height()});
    }
}

int CImageToImageClassifier::GetAdditionalLayersCount() const
{
    return network().GetSourceLayers().Size() - 1;
}

CImageToMapClassifierInputParams CImageToImageClassifier::GetMainInputParams() const
{
    const CArray<Lattix::CSourceLayer*>& layers = network().GetSourceLayers();
    Require(!layers.IsEmpty(), "the network has no source");
    if (layers.Size() > 1) {
        // With several sources the main one is reported by its expected name without a search.
        // IsValid and GetAdditionalInputParams are the ones that look whether it exists.
        return {0, "BWImage", 1};
    }
    const Lattix::CSourceLayer* layer = layers.First();
    // The name is tried before the channels, so a source called "BWImage" or "GrayImage" is
    // described without its blob. Any other name needs a blob of one or three channels.
    const int kind = isNamed(layer, "BWImage") ? 0
        : isNamed(layer, "GrayImage")          ? 1
                                               : kindOfChannels(descOf(layer).DimSize(Lattix::BD_Channels));
    return {kind, layer->GetName(), 1};
}

void CImageToImageClassifier::GetAdditionalInputParams(CArray<CImageToMapClassifierInputParams>& params) const
{
    params.DeleteAll();
    const CArray<Lattix::CSourceLayer*>& layers = network().GetSourceLayers();
    if (layers.Size() <= 1) {
        return;
    }
    const auto main = std::ranges::find_if(layers, [](const auto* layer) { return isNamed(layer, "BWImage"); });
    Require(main != layers.end(), "no source of the network is named \"BWImage\"");
    // The parameters come in the order of the network's sources with the main one left out. A
    // source that does not scale evenly is an error here, whereas IsValid answers false for it.
    for (const Lattix::CSourceLayer* layer : layers) {
        if (layer == *main) {
            continue;
        }
        const int divisor = scaleDivisor(descOf(*main), descOf(layer));
        Require(divisor > 0, "the source {} does not divide the size of \"BWImage\"", layer->GetName());
        params.Add({kindOfChannels(descOf(layer).DimSize(Lattix::BD_Channels)), layer->GetName(), divisor});
    }
}

bool CImageToImageClassifier::IsValid() const
{
    const Lattix::CDnnWrapper& wrapper = network();
    if (targets.IsEmpty() || !wrapper.IsValid() || wrapper.GetSinkLayers().Size() != 1) {
        return false;
    }
    const CArray<Lattix::CSourceLayer*>& layers = wrapper.GetSourceLayers();
    // Each source needs its filler, so the two counts have to agree, and a network without sources
    // is refused by the first condition.
    if (wrapper.GetSourceBlobsFillers().IsEmpty() || wrapper.GetSourceBlobsFillers().Size() != layers.Size()) {
        return false;
    }
    if (layers.Size() == 1) {
        // A single source passes under any name and with any number of channels. The rules below
        // concern the relation between several sources.
        return true;
    }
    const auto main = std::ranges::find_if(layers, [](const auto* layer) { return isNamed(layer, "BWImage"); });
    if (main == layers.end() || descOf(*main).DimSize(Lattix::BD_Channels) != 1) {
        return false;
    }
    return std::ranges::all_of(layers, [&](const Lattix::CSourceLayer* layer) {
        const int channels = descOf(layer).DimSize(Lattix::BD_Channels);
        // The main source is let through first, as its single channel has been checked above. The
        // others must scale evenly to it and have one or three channels.
        return layer == *main || (scaleDivisor(descOf(*main), descOf(layer)) > 0 && (channels == 1 || channels == 3));
    });
}

int CImageToImageClassifier::referenceArea(int sourceIndex) const
{
    const Lattix::CBlobDesc& blob = descOf(network().GetSourceLayers()[sourceIndex]);
    return blob.DimSize(Lattix::BD_Height) * blob.DimSize(Lattix::BD_Width);
}

void CImageToImageClassifier::Classify(const Image::IImage* image,
    const CArray<CImageToMapClassifierInput>& additionalInputs, CArray<CPtr<Image::IImage>>& outputs,
    Image::ICompoundCoordinatesConverter* converter, bool isWholeImageForced) const
{
    Lattix::CDnnWrapper& wrapper = network();
    // Optimization waits for the first classification and is skipped afterwards, until
    // SetCnnWrapper or loading clears the flag.
    if (!isNetOptimized) {
        DnnTools::OptimizeNet(wrapper.GetNet(), name);
        isNetOptimized = true;
    }
    const int layersCount = wrapper.GetSourceLayers().Size();
    Require(additionalInputs.Size() == layersCount - 1, "{} additional inputs come for a network of {} sources",
        additionalInputs.Size(), layersCount);
    // Together with the check above this leaves networks of one or two sources. IsValid alone
    // would accept more.
    Require(additionalInputs.Size() <= 1, "{} additional inputs are more than one", additionalInputs.Size());
    Require(IsValid(), "the image-to-image classifier {} is not valid", name);
    if (additionalInputs.IsEmpty()) {
        Require(image != nullptr, "the image is null");
        Require(outputs.IsEmpty(), "the outputs hold {} images already", outputs.Size());
        const CPtr<const Image::IImage> prepared =
            imagePreprocessor != nullptr ? imagePreprocessor->Preprocess(image, converter) : CPtr(image);
        prepared->GetInfo().Resolution();
        strategyFor(wrapper, *prepared, referenceArea(0), isWholeImageForced)->Classify(prepared, outputs, converter);
    } else {
        const Image::IImage* additional = additionalInputs.First().Image;
        Require(image != nullptr && additional != nullptr, "an image is null");
        Require(outputs.IsEmpty(), "the outputs hold {} images already", outputs.Size());
        // Without allLayersPreprocessor both images go to the strategy as they are.
        CPtr<const Image::IImage> prepared = image;
        CPtr<const Image::IImage> preparedAdditional = additional;
        if (allLayersPreprocessor != nullptr) {
            CArray<CPtr<const Image::IImage>> additionalResults;
            // The main image is replaced through the reference to prepared, and the additional one
            // comes back in a list, of which the first is used.
            allLayersPreprocessor->Preprocess(image, {additional}, prepared, additionalResults, converter);
            Require(!additionalResults.IsEmpty(), "the preprocessor gives no additional image");
            preparedAdditional = additionalResults.First();
        }
        // The area to compare with has to be that of the main source, which may stand at either
        // place among the two.
        const int reference = pairMainSource(wrapper.GetSourceLayers());
        strategyFor(wrapper, *prepared, referenceArea(reference), isWholeImageForced)
            ->Classify(prepared, preparedAdditional, outputs, converter);
    }
    // A binary set of targets may come with one map. In the other cases there must be a map for
    // each target.
    Require(outputs.Size() == targets.Size() || (outputs.Size() == 1 && targets.IsBinaryTargetCase()),
        "{} maps come for {} targets", outputs.Size(), targets.Size());
    CMathEngineOwner::GetMathEngine().CleanUp();
}

void CImageToImageClassifier::Serialize(CArchive& archive)
{
    const int version = archive.SerializeVersion(CurrentVersion);
    SerializeNames(archive);
    archive.Serialize(targets, static_cast<CMap<CUnicodeString, CUnicodeString>&>(trainingParams), imagePreprocessor);
    if (version >= 2) {
        archive.Serialize(allLayersPreprocessor);
    }
    if (archive.IsLoading()) {
        // The engine is set before the network is read, and the flag is cleared because the
        // network about to arrive has not been through OptimizeNet here.
        network().SetMathEngine(CMathEngineOwner::GetMathEngine());
        isNetOptimized = false;
    }
    network().Serialize(archive);
    // These two integers are read only to move the archive past them, and their values are
    // dropped.
    if (version == 0) {
        archive.Read<int>();
        archive.Read<int>();
    }
    if (archive.IsLoading()) {
        // Needs the sources of the loaded network and the loaded preprocessor, so it cannot move
        // above the lines that read them.
        adjustPreprocessorToNetwork();
        archive.Check(IsValid(), "the image-to-image classifier {} is not valid", name);
    }
}

} // namespace Folion
