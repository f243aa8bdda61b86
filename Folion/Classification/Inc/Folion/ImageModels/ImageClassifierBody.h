#pragma once

#include <Folion/Core/FloatVector.h>
#include <Folion/Core/XmlSerializable.h>
#include <Folion/ImageModels/RleImageWithPadding.h>

namespace Folion {

// The part of an image classifier that turns prepared images into probability vectors: one vector per sample, in
// input order, element i belonging to the classifier's target i. Vectors are appended to the result. A body keeps
// caches for the image size of its first call, so it is used by one thread at a time.
struct BSL_EXPORT IImageClassifierBody : IXmlSerializable<IImageClassifierBody> {
    // Each sample is a list of images, one for each input of the body; at most GetBatchSize samples at a time.
    virtual void EstimateProbabilities(
        const CPointerArray<CArray<CPtr<const Image::IImage>>>& samples, CArray<CFloatVector>& result) const = 0;
    virtual void EstimateProbabilities(
        const CArray<CRleImageWithPadding>& images, CArray<CFloatVector>& result) const = 0;
    virtual bool IsValid() const = 0;
    virtual int GetBatchSize() const = 0;
};

} // namespace Folion
