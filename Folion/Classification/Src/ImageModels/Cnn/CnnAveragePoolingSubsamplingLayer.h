#pragma once

#include "CnnLayer.h"

#include <optional>

namespace Folion::CNN {

// Averages squares of SubsamplingFactor x SubsamplingFactor cells, which must tile the input exactly. Every value
// of a cell is pooled, so in the vector form the padding lanes of the input become channels of the output.
class CAveragePoolingSubsamplingLayer : public ILayer {
public:
    CAveragePoolingSubsamplingLayer();
    explicit CAveragePoolingSubsamplingLayer(bool isSseProhibited) : isSseProhibited(isSseProhibited) {}

    int GetSubsamplingFactor() const { return subsamplingFactor; }
    void SetSubsamplingFactor(int factor) { subsamplingFactor = factor; }

    CMatrix3 Calculate(const CMatrix3& input) override;
    bool IsValid() const override { return subsamplingFactor > 1; }

    void Serialize(CArchive& archive) override;
    void DoStore(CXMLElement& element) const override;
    void DoLoad(const CXMLElement& element) override;

private:
    bool isSseProhibited;
    int subsamplingFactor = -1;
    std::optional<CMatrix3> output;

    void requireInput(const CMatrix3& input) const;
};

} // namespace Folion::CNN
