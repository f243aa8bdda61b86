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

private:
    const wchar_t* rowsName() const override { return L"RelevantVectors"; }
    CFault findFault() const override;
};

} // namespace Folion
