#pragma once

#include <Folion/ImageModels/ImageClassifierBody.h>

namespace Folion {

// Hands a body no more samples at a time than its batch size, in order, and appends the vectors of each part. A batch
// that fits, an empty one included, or any batch of a body whose batch size is below 1, goes in one call.
template<class Batch>
void EstimateInBatches(const IImageClassifierBody& body, const Batch& batch, CArray<CFloatVector>& probabilities)
{
    const int batchSize = body.GetBatchSize();
    if (batchSize < 1 || batch.Size() <= batchSize) {
        body.EstimateProbabilities(batch, probabilities);
        return;
    }
    for (int first = 0; first < batch.Size(); first += batchSize) {
        Batch part;
        for (int index = first; index < std::min(first + batchSize, batch.Size()); ++index) {
            if constexpr (std::is_same_v<Batch, CPointerArray<CArray<CPtr<const Image::IImage>>>>) {
                part.Add(std::make_unique<CArray<CPtr<const Image::IImage>>>(*batch[index]));
            } else {
                part.Add(batch[index]);
            }
        }
        CArray<CFloatVector> partProbabilities;
        body.EstimateProbabilities(part, partProbabilities);
        probabilities.Append(partProbabilities);
    }
}

} // namespace Folion
