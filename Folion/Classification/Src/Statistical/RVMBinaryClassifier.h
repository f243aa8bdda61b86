#pragma once

#include "KernelMachine.h"

namespace Folion {

// A relevance-vector machine: the kernel sum d is the log-odds of the positive target, with neither bias nor scale.
// Classify gives the positive target for d > 0. A valid model has a kernel and at least one vector. The values must
// be doubles.
class CRVMBinaryClassifier : public CKernelMachine {
public:
    int Classify(const CObjectFeatures& features) const override;
    CQuality EstimateProbability(const CObjectFeatures& features, int target) const override;

    void Serialize(CArchive& archive) override;
    void DoStore(CXMLElement& element) const override;
    void DoLoad(const CXMLElement& element) override;

    void SerializeBody(CArchive& archive) override;
    void StoreBody(CXMLElement& element) const override;
    void LoadBody(const CXMLElement& element) override;

private:
    CFault findFault() const override;
    void serializeNumbers(CArchive& archive);
    void loadNumbers(const CXMLElement& element);
};

} // namespace Folion
