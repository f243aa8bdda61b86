#pragma once

#include <Folion/ImageModels/ImageToImageClassifier.h>
#include <Folion/Objects/ImageFeatures.h>

namespace Folion {

// The feature map of the table network over a whole page: the raw output of the sink "ImageFeaturesSink" of the
// image-to-image classifier "TableNetFeatures" of the collection of that name, which the calling thread's manager
// keeps. Each call runs a copy of the network, so the classifier stays as it is. The extractor serves the thread that
// made it, while that thread's manager lives.
class BSL_EXPORT CTableNetFeaturesExtractor {
public:
    static const wchar_t* const CollectionName;
    static const wchar_t* const ClassifierName;
    static const char* const SinkName;

    // The results are made with the memory manager switched in.
    explicit CTableNetFeaturesExtractor(IMemoryManager* memoryManager);

    // The image and the map have equal horizontal and vertical resolutions.
    CPtr<const CImageFeatures> ExtractFeatures(const Image::IImage* image) const;

private:
    IMemoryManager* memoryManager;
    const CImageToImageClassifier* classifier;

    CPtr<Lattix::CDnnBlob> runOnce(Lattix::CDnnWrapper& network, const Image::IImage* image) const;
    CPtr<const CImageFeatures> createResult(
        const CPtr<Lattix::CDnnBlob>& blob, const CPtr<Image::ICompoundCoordinatesConverter>& converter) const;
};

} // namespace Folion
