/*
 * Implements two weak classifiers that answer +1 or -1: the sign of a weighted sum, and a decision
 * tree. The linear one works out from its coefficients how many values it needs whenever they are
 * set or loaded, so that Classify can check all the indices with one comparison. Both can be kept
 * in an archive or as XML.
 */
#include "WeakClassifiers.h"

namespace Folion {

namespace {

const auto linearRegistration = RegisterClass<CLinearWeakClassifierDouble>(L"Folion.LinearWeakClassifierDouble");
const auto treeRegistration = RegisterClass<CTreeWeakClassifier>(L"Folion.TreeWeakClassifier");

constexpr int TreeVersion = 2;
// A coefficient's record: the index, 4 bytes without meaning, the coefficient.
constexpr std::size_t CoefficientRecordSize = 16;

// Serialize reads the coefficients from the archive straight into the array, so the structure must
// match the stored record: 4 bytes of index, 4 of padding and 8 of double make 16.
static_assert(sizeof(CLinearWeakClassifierDouble::CCoefficient) == CoefficientRecordSize);

} // namespace

CLinearWeakClassifierDouble::CLinearWeakClassifierDouble(double freeTerm, std::span<const CCoefficient> coefficients) :
    freeTerm(freeTerm), coefficients(coefficients.begin(), coefficients.end())
{
    updateValuesNeeded();
}

void CLinearWeakClassifierDouble::updateValuesNeeded()
{
    valuesNeeded = 0;
    for (const CCoefficient& coefficient : coefficients) {
        // The indices 0 and 3 need 4 values. A negative index asks for more than any int count, so
        // Classify refuses it, and adding 1LL in 64 bits keeps the largest int index from
        // overflowing.
        const std::int64_t needed = coefficient.FeatureIndex < 0 ? INT64_MAX : coefficient.FeatureIndex + 1LL;
        valuesNeeded = std::max(valuesNeeded, needed);
    }
}

int CLinearWeakClassifierDouble::Classify(const CRawFeaturesValues& values) const
{
    Require(values.Size == coefficients.Size(), "{} values meet {} coefficients", values.Size, coefficients.Size());
    Require(valuesNeeded <= values.Size, "a coefficient's index lies outside the {} values", values.Size);
    const double* value = ValuesAs<double>(values).data();
    double sum = freeTerm;
    for (const CCoefficient& coefficient : coefficients) {
        sum += value[coefficient.FeatureIndex] * coefficient.Coeff;
    }
    // A sum of exactly 0 answers -1.
    return sum > 0 ? 1 : -1;
}

void CLinearWeakClassifierDouble::Serialize(CArchive& archive)
{
    archive.SerializeVersion(0);
    archive.Serialize(freeTerm);
    if (archive.IsStoring()) {
        archive << coefficients.Size();
        for (const CCoefficient& coefficient : coefficients) {
            // The int 0 fills the place of the structure's padding, so that the loading branch can
            // read whole records at once.
            archive << coefficient.FeatureIndex << 0 << coefficient.Coeff;
        }
        return;
    }
    coefficients.SetSize(archive.ReadCount(CoefficientRecordSize));
    archive.Read(coefficients.GetPtr(), coefficients.Size() * CoefficientRecordSize);
    // Must follow every change of the coefficients, or Classify would check the values against an
    // old bound.
    updateValuesNeeded();
}

void CLinearWeakClassifierDouble::DoStore(CXMLElement& element) const
{
    SetAttributeValue(element, L"FreeTerm", freeTerm);
    CXMLElement container = element.AppendChild(L"Coeffs");
    for (const CCoefficient& coefficient : coefficients) {
        CXMLElement child = container.AppendChild(L"Coeff");
        SetAttributeValue(child, L"FeatureIndex", coefficient.FeatureIndex);
        SetAttributeValue(child, L"Coeff", coefficient.Coeff);
    }
}

void CLinearWeakClassifierDouble::DoLoad(const CXMLElement& element)
{
    freeTerm = RequireAttribute<double>(element, L"FreeTerm");
    coefficients.DeleteAll();
    for (const CXMLElement& child : RequireChild(element, L"Coeffs").Children()) {
        coefficients.Add({RequireAttribute<int>(child, L"FeatureIndex"), RequireAttribute<double>(child, L"Coeff")});
    }
    updateValuesNeeded();
}

int CTreeWeakClassifier::Classify(const CRawFeaturesValues& values) const
{
    Require(root != nullptr, "the weak classifier has no tree");
    return root->FindLeaf(values).Target == 0 ? 1 : -1;
}

void CTreeWeakClassifier::Serialize(CArchive& archive)
{
    const int version = archive.SerializeAnyVersion(TreeVersion);
    // This reader has always answered a negative version so.
    CheckXml(version >= 0, "the version {} is negative", version);
    archive.Check(version <= TreeVersion, "the version {} is above {}", version, TreeVersion);
    // Only version 1 carries this value, and it must be consumed before the tree; versions 0 and 2
    // go straight to the root.
    if (version == 1) {
        archive.ReadSmallValue(); // an obsolete setting
    }
    archive.Serialize(root);
}

void CTreeWeakClassifier::DoStore(CXMLElement& element) const
{
    StoreTreeNode(element, L"Root", root);
}

void CTreeWeakClassifier::DoLoad(const CXMLElement& element)
{
    root = LoadTreeNode(element, L"Root");
}

} // namespace Folion
