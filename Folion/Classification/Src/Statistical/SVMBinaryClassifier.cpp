/*
 * Scores an object by a kernel sum over the support vectors, less rho, then scaled and shifted,
 * and answers target 0 or 1 by the sign of that score. Classify and EstimateProbability share
 * calcScore, so both judge by the same number. The model is kept in two forms, in archives and in
 * XML alike: a full one, and a body without the head or the targets. Both forms pass through the
 * same methods for the numbers, which end by validating.
 */
#include "SVMBinaryClassifier.h"

namespace Folion {

namespace {

const auto registration = RegisterClass<CSVMBinaryClassifier>(L"Folion.SVMBinaryClassifier");

constexpr int CurrentVersion = 1;
constexpr const wchar_t* RowsName = L"SupportVectors";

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
    // The targets are judged first, so a fault in the vectors is reported only when the targets
    // have none.
    if (CFault fault = findTargetsFault()) {
        return fault;
    }
    return findVectorsFault("SupportVectors");
}

double CSVMBinaryClassifier::calcScore(const CObjectFeatures& features) const
{
    Require(vectors.RowsCount() > 0, "\"{}\" has no support vectors", params.Name);
    return (calcKernelSum(features) - rho) * scale + shift;
}

int CSVMBinaryClassifier::Classify(const CObjectFeatures& features) const
{
    // A score of exactly 0, or one that is not a number, gives target 0. With a kernel sum of 0.5,
    // rho 1, scale 2 and shift 0.25 the score is -0.75, and the answer is 1.
    return calcScore(features) < 0 ? 1 : 0;
}

CQuality CSVMBinaryClassifier::EstimateProbability(const CObjectFeatures& features, int target) const
{
    requireTarget(target);
    return KernelMachineQuality(calcScore(features), target);
}

void CSVMBinaryClassifier::Serialize(CArchive& archive)
{
    serializeHead(archive, CurrentVersion);
    serializeNumbers(archive);
}

void CSVMBinaryClassifier::SerializeBody(CArchive& archive)
{
    archive.SerializeVersion(CurrentVersion);
    serializeNumbers(archive);
}

void CSVMBinaryClassifier::serializeNumbers(CArchive& archive)
{
    // This order is the archive format: the vectors, then rho, scale and shift.
    serializeVectors(archive);
    archive.Serialize(rho, scale, shift);
    validate(archive);
}

void CSVMBinaryClassifier::DoStore(CXMLElement& element) const
{
    StoreVersion(element, CurrentVersion);
    storeTargets(element);
    storeNumbers(element);
}

void CSVMBinaryClassifier::StoreBody(CXMLElement& element) const
{
    StoreVersion(element, CurrentVersion);
    storeNumbers(element);
}

void CSVMBinaryClassifier::storeNumbers(CXMLElement& element) const
{
    storeVectors(element, RowsName);
    SetAttributeValue(element, L"Rho", rho);
    SetAttributeValue(element, L"Scale", scale);
    SetAttributeValue(element, L"Shift", shift);
}

void CSVMBinaryClassifier::DoLoad(const CXMLElement& element)
{
    RequireVersion(element);
    // loadNumbers ends with validateXml, so the targets are loaded first to be in place when that
    // check runs.
    loadTargets(element);
    loadNumbers(element);
}

void CSVMBinaryClassifier::LoadBody(const CXMLElement& element)
{
    RequireVersion(element);
    loadNumbers(element);
}

void CSVMBinaryClassifier::loadNumbers(const CXMLElement& element)
{
    loadVectors(element, RowsName);
    rho = RequireAttribute<double>(element, L"Rho");
    scale = RequireAttribute<double>(element, L"Scale");
    shift = RequireAttribute<double>(element, L"Shift");
    validateXml();
}

} // namespace Folion
