/*
 * Scores an object from the kernel sum of the base class, less rho, then multiplied by scale and
 * moved by shift. Classify and EstimateProbability both go through calcScore, so they agree on the
 * sign and both refuse a model without support vectors.
 */
#include "SVMBinaryClassifier.h"

namespace Folion {

namespace {

const auto registration = RegisterClass<CSVMBinaryClassifier>(L"Folion.SVMBinaryClassifier");

} // namespace

CSVMBinaryClassifier::CSVMBinaryClassifier(const CClassifierParams& params, const CClassificationTarget& positive,
    const CClassificationTarget& negative, const IKernelFunction* kernel, const CFloatMatrix& supportVectors,
    const CFloatVector& weights, double rho, double scale, double shift) :
    CKernelMachine(params, positive, negative, kernel, supportVectors, weights), rho(rho), scale(scale), shift(shift)
{
    validate();
}

CFault CSVMBinaryClassifier::findFault() const
{
    // Targets are tested first, so a model with faults in both places reports the one in its
    // targets.
    if (CFault fault = findTargetsFault()) {
        return fault;
    }
    return findVectorsFault();
}

double CSVMBinaryClassifier::calcScore(const CObjectFeatures& features) const
{
    Require(vectors.RowsCount() > 0, "\"{}\" has no support vectors", params.Name);
    return (calcKernelSum(features) - rho) * scale + shift;
}

int CSVMBinaryClassifier::Classify(const CObjectFeatures& features) const
{
    // A kernel sum of 3 with rho 1, scale -2 and shift 0.5 scores (3 - 1) * -2 + 0.5 = -3.5, which
    // gives index 1. A score of 0 or NaN gives index 0.
    return calcScore(features) < 0 ? 1 : 0;
}

CQuality CSVMBinaryClassifier::EstimateProbability(const CObjectFeatures& features, int target) const
{
    requireTarget(target);
    return KernelMachineQuality(calcScore(features), target);
}

void CSVMBinaryClassifier::serializeNumbers(CArchive& archive)
{
    // The order of the arguments is the order in the archive; changing it would misread stored
    // models.
    archive.Serialize(rho, scale, shift);
}

void CSVMBinaryClassifier::storeNumbers(CXMLElement& element) const
{
    SetAttributeValue(element, L"Rho", rho);
    SetAttributeValue(element, L"Scale", scale);
    SetAttributeValue(element, L"Shift", shift);
}

void CSVMBinaryClassifier::loadNumbers(const CXMLElement& element)
{
    rho = RequireAttribute<double>(element, L"Rho");
    scale = RequireAttribute<double>(element, L"Scale");
    shift = RequireAttribute<double>(element, L"Shift");
}

} // namespace Folion
