/*
 * Classifies by the sign of the kernel sum and derives the quality from the same sum. A model is
 * kept either whole, with its targets, or as a body that holds only the version and the vectors.
 * Both ways of reading meet in serializeNumbers or loadNumbers, which validate once the vectors
 * are in place.
 */
#include "RVMBinaryClassifier.h"

namespace Folion {

namespace {

const auto registration = RegisterClass<CRVMBinaryClassifier>(L"Folion.RVMBinaryClassifier");

constexpr int CurrentVersion = 1;
constexpr const wchar_t* RowsName = L"RelevantVectors";

} // namespace

CFault CRVMBinaryClassifier::findFault() const
{
    if (CFault fault = findTargetsFault()) {
        return fault;
    }
    if (vectors.RowsCount() == 0) {
        return "there are no RelevantVectors";
    }
    return findVectorsFault("RelevantVectors");
}

int CRVMBinaryClassifier::Classify(const CObjectFeatures& features) const
{
    // A sum of 0 or NaN gives index 0.
    return calcKernelSum(features) > 0 ? 1 : 0;
}

CQuality CRVMBinaryClassifier::EstimateProbability(const CObjectFeatures& features, int target) const
{
    requireTarget(target);
    // KernelMachineQuality takes the log-odds of the negative target, hence the minus: a sum of 2
    // is passed as -2, and target 1 gets 1 / (1 + e^-2), about 0.88.
    return KernelMachineQuality(-calcKernelSum(features), target);
}

void CRVMBinaryClassifier::Serialize(CArchive& archive)
{
    serializeHead(archive, CurrentVersion);
    serializeNumbers(archive);
}

void CRVMBinaryClassifier::SerializeBody(CArchive& archive)
{
    // The body has no head before it, so it carries a version of its own.
    archive.SerializeVersion(CurrentVersion);
    serializeNumbers(archive);
}

void CRVMBinaryClassifier::serializeNumbers(CArchive& archive)
{
    serializeVectors(archive);
    validate(archive);
}

void CRVMBinaryClassifier::DoStore(CXMLElement& element) const
{
    StoreVersion(element, CurrentVersion);
    storeTargets(element);
    storeVectors(element, RowsName);
}

void CRVMBinaryClassifier::StoreBody(CXMLElement& element) const
{
    StoreVersion(element, CurrentVersion);
    storeVectors(element, RowsName);
}

void CRVMBinaryClassifier::DoLoad(const CXMLElement& element)
{
    RequireVersion(element);
    // The targets are read first because loadNumbers ends with the validation.
    loadTargets(element);
    loadNumbers(element);
}

void CRVMBinaryClassifier::LoadBody(const CXMLElement& element)
{
    RequireVersion(element);
    loadNumbers(element);
}

void CRVMBinaryClassifier::loadNumbers(const CXMLElement& element)
{
    loadVectors(element, RowsName);
    validateXml();
}

} // namespace Folion
