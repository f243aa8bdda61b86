/*
 * Turns the kernel sum into a decision by its sign and into a quality by the logistic function.
 */
#include "RVMBinaryClassifier.h"

namespace Folion {

namespace {

const auto registration = RegisterClass<CRVMBinaryClassifier>(L"Folion.RVMBinaryClassifier");

} // namespace

CFault CRVMBinaryClassifier::findFault() const
{
    if (CFault fault = findTargetsFault()) {
        return fault;
    }
    // findVectorsFault accepts a model without rows, so this one refuses it first.
    if (vectors.RowsCount() == 0) {
        return "there are no RelevantVectors";
    }
    return findVectorsFault();
}

int CRVMBinaryClassifier::Classify(const CObjectFeatures& features) const
{
    return calcKernelSum(features) > 0 ? 1 : 0;
}

CQuality CRVMBinaryClassifier::EstimateProbability(const CObjectFeatures& features, int target) const
{
    requireTarget(target);
    // A sum of 2 gives target 1 about 0.88 and target 0 about 0.12.
    return KernelMachineQuality(-calcKernelSum(features), target);
}

} // namespace Folion
