/*
 * Runs a classifier's network over an image and returns the values of its single sink as features,
 * together with a converter for their coordinates. The classifier is looked up once, at
 * construction; each extraction then duplicates its network, preprocesses the image, runs the copy
 * and packs the blob. The network runs under the default memory manager, while the result is
 * allocated under the one given to the constructor.
 */
#include "Dnn/NetworkTools.h"

#include <Folion/Module/ClassifiersManager.h>
#include <Folion/Module/TableNetFeaturesExtractor.h>
#include <Toolset/ImageWrapper.h>

namespace Folion {

namespace {

constexpr const char* source = "TableNetFeaturesExtractor";

} // namespace

const wchar_t* const CTableNetFeaturesExtractor::CollectionName = L"TableNetFeatures";
const wchar_t* const CTableNetFeaturesExtractor::ClassifierName = L"TableNetFeatures";
const char* const CTableNetFeaturesExtractor::SinkName = "ImageFeaturesSink";

CTableNetFeaturesExtractor::CTableNetFeaturesExtractor(IMemoryManager* memoryManager) :
    memoryManager(memoryManager),
    classifier(CClassifiersManager::GetObjectW()->GetImageToImageClassifier(CollectionName, ClassifierName))
{
    Require(classifier != nullptr, {source, 31, "there is no classifier {}"}, ClassifierName);
}

CPtr<const CImageFeatures> CTableNetFeaturesExtractor::ExtractFeatures(const Image::IImage* image) const
{
    Require(classifier != nullptr, {source, 37, "the extractor has no classifier"});
    Require(image != nullptr, "the image is null");
    // A network of the call's own: the classifier's keeps its input size.
    Lattix::CDnnWrapper network;
    classifier->GetCnnWrapper().DuplicateWrapper(network);
    const CPtr<Image::ICompoundCoordinatesConverter> converter = CreateCompoundConverter();
    const IImagePreprocessor* preprocessor = classifier->GetImagePreprocessor();
    // The preprocessor receives the converter along with the image. Without a preprocessor the
    // image goes to the network as it is, and the scaling below is the one step appended here.
    const CPtr<const Image::IImage> processed =
        preprocessor != nullptr ? preprocessor->Preprocess(image, converter) : CPtr(image);
    const Image::CImageInfo& info = processed->GetInfo();
    Require(info.XResolution == info.YResolution, {source, 52, "the resolutions {} and {} differ"}, info.XResolution,
        info.YResolution);
    const CPtr<Lattix::CDnnBlob> blob = runOnce(network, processed);
    Require(blob != nullptr, {source, 55, "the network gives no output"});
    // The scaling starts from the size of the processed image, so it has to follow the
    // preprocessing. A processed image of 1024 by 512 and a blob 256 wide and 128 high give a
    // scale of one quarter on both axes.
    converter->Append(CreateConvertersCreator()->CreateScalingConverter(
        info.Size(), {blob->DimSize(Lattix::BD_Width), blob->DimSize(Lattix::BD_Height)}));
    return createResult(blob, converter);
}

CPtr<Lattix::CDnnBlob> CTableNetFeaturesExtractor::runOnce(
    Lattix::CDnnWrapper& network, const Image::IImage* image) const
{
    // The switch lasts until the method returns, so the work of the network does not draw on a
    // manager that the caller has switched in.
    const CMemoryManagerSwitcher defaultAllocation(nullptr);
    NetworkTools::SetSourceImage(network, 0, image);
    network.GetNet().RunOnce();
    const CArray<Lattix::CSinkLayer*>& sinks = network.GetSinkLayers();
    Require(sinks.Size() == 1, {source, 92, "the network has {} sinks in the place of one"}, sinks.Size());
    Require(sinks.First() != nullptr, {source, 93, "the sink is missing"});
    // The string_view makes this a comparison of texts, not of pointers. With the check of the
    // count it ensures that the features come from the expected layer.
    Require(std::string_view(sinks.First()->GetName()) == SinkName,
        {source, 95, "the sink is named \"{}\" in the place of \"{}\""}, sinks.First()->GetName(), SinkName);
    return sinks.First()->GetBlob();
}

CPtr<const CImageFeatures> CTableNetFeaturesExtractor::createResult(
    const CPtr<Lattix::CDnnBlob>& blob, const CPtr<Image::ICompoundCoordinatesConverter>& converter) const
{
    Require(blob != nullptr, {source, 103, "the network gives no output"});
    // The result records height, width and channels but no number of objects, so a blob of several
    // objects could not be described by it.
    Require(blob->GetObjectCount() == 1, {source, 104, "the network gives {} objects"}, blob->GetObjectCount());
    const std::vector<float> values = NetworkTools::ReadBlob(*blob);
    // From here on allocations belong to the result. The converter was created before this switch,
    // so it is duplicated under the manager of the result and not shared with it.
    const CMemoryManagerSwitcher callersAllocation(memoryManager);
    CPtr<const Image::ICoordinatesConverter> copy =
        CheckCast<const Image::ICompoundCoordinatesConverter>(DuplicateObject(*converter));
    return New<CImageFeatures>(CArray<float>(values.begin(), values.end()), blob->DimSize(Lattix::BD_Height),
        blob->DimSize(Lattix::BD_Width), blob->DimSize(Lattix::BD_Channels), copy);
}

} // namespace Folion
