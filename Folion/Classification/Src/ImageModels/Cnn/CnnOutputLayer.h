#pragma once

#include "MatrixNd.h"

#include <Folion/Core/FloatMatrix.h>

#include <memory>

#include <Validity.h>

namespace Folion::CNN {

// The last layer of the module's own network: a fully connected layer over the flattened matrix, a logistic value per
// class that saturates from 700 in magnitude, and the values divided by their sum. Weights has one row per class and
// one column per input value; there are at least two classes.
class COutputLayer {
public:
    COutputLayer() = default;
    COutputLayer(const CFloatMatrix& weights, const CFloatVector& freeTerms) : weights(weights), freeTerms(freeTerms) {}

    const CFloatMatrix& GetWeights() const { return weights; }
    const CFloatVector& GetFreeTerms() const { return freeTerms; }

    CFault FindFault() const;
    // The input's channels are taken as its channel count, not its stride.
    CFloatVector Calculate(const CMatrix3& input) const;

    void Serialize(CArchive& archive);
    void Store(CXMLElement& element) const;
    static std::unique_ptr<COutputLayer> Load(const CXMLElement& element);

private:
    CFloatMatrix weights;
    CFloatVector freeTerms;
};

} // namespace Folion::CNN
