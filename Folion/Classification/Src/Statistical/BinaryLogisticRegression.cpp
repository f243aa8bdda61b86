/*
 * Scores an object as a free term plus a weighted sum, and derives both the class and the
 * probability from that one score. A model is kept in full, with parameters and targets, or as a
 * body that holds just the numbers. The two forms share the routines for the numbers, which end in
 * the validity check. Parameters and targets must therefore be set before the numbers are loaded,
 * for a body by its owner.
 */
#include "BinaryLogisticRegression.h"
#include "RecordVersion.h"

#include <numeric>

namespace Folion {

namespace {

const auto registration = RegisterClass<CBinaryLogisticRegression>(L"Folion.BinaryLogisticRegression");

constexpr int CurrentVersion = 2;

// Version 1 kept a training setting after the parameters.
void skipObsoleteBlock(CArchive& archive)
{
    // The block has a version of its own and has to be read to its end, or the targets after it
    // would be read from the wrong place.
    SerializeRecordVersion(archive, 0);
    const auto setting = archive.Read<double>();
    archive.Check(setting >= 0, "the obsolete setting {} is not 0 or more", setting);
}

} // namespace

CBinaryLogisticRegression::CBinaryLogisticRegression(const CClassifierParams& params,
    const CClassificationTarget& positive, const CClassificationTarget& negative, double freeTerm,
    const CFloatVector& weights) :
    CBinaryClassifier(params, positive, negative), freeTerm(freeTerm), weights(weights)
{
    RequireValid(findFault());
}

// The weight count is checked first. Equal counts let calcScore pair each weight with the feature
// at the same index.
CFault CBinaryLogisticRegression::findFault() const
{
    if (weights.Size() != params.FeaturesSet.Size()) {
        return Format("there are {} Weights for {} features", {weights.Size(), params.FeaturesSet.Size()});
    }
    return findTargetsFault();
}

double CBinaryLogisticRegression::calcScore(const CObjectFeatures& features) const
{
    requireOwnFeatures(features);
    return VisitValues(*features.GetFeaturesValues(), [this](auto values) {
        Require(!values.empty() && std::ssize(values) == weights.Size(), "{} values meet {} weights", values.size(),
            weights.Size());
        // The sum starts from the free term, a double, so byte values are also added up in double.
        // With a free term of 0.5, weights 2 and -1 and values 1 and 3, the score is 0.5 + 2 - 3 =
        // -0.5, which Classify turns into target 0.
        return std::inner_product(values.begin(), values.end(), weights.begin(), freeTerm);
    });
}

int CBinaryLogisticRegression::Classify(const CObjectFeatures& features) const
{
    // A score of 0 means equal odds, and the tie goes to the positive target.
    return calcScore(features) >= 0 ? 1 : 0;
}

CQuality CBinaryLogisticRegression::EstimateProbability(const CObjectFeatures& features, int target) const
{
    requireTarget(target);
    return LogisticQuality(calcScore(features), target);
}

void CBinaryLogisticRegression::Serialize(CArchive& archive)
{
    const int version = archive.SerializeVersion(CurrentVersion);
    archive.Serialize(params);
    if (version == 1) {
        skipObsoleteBlock(archive);
    }
    archive.Serialize(positiveTarget, negativeTarget);
    serializeNumbers(archive);
}

// Leaves out parameters and targets. On loading, the weights are compared with the feature count
// that the model already has.
void CBinaryLogisticRegression::SerializeBody(CArchive& archive)
{
    archive.SerializeVersion(CurrentVersion);
    serializeNumbers(archive);
}

void CBinaryLogisticRegression::serializeNumbers(CArchive& archive)
{
    archive.Serialize(freeTerm, weights);
    CheckValid(archive, findFault());
}

void CBinaryLogisticRegression::DoStore(CXMLElement& element) const
{
    StoreVersion(element, CurrentVersion);
    storeTargets(element);
    storeNumbers(element);
}

void CBinaryLogisticRegression::StoreBody(CXMLElement& element) const
{
    StoreVersion(element, CurrentVersion);
    storeNumbers(element);
}

void CBinaryLogisticRegression::storeNumbers(CXMLElement& element) const
{
    AppendVector(element, L"Weights", weights);
    SetAttributeValue(element, L"FreeTerm", freeTerm);
}

void CBinaryLogisticRegression::DoLoad(const CXMLElement& element)
{
    RequireVersion(element);
    // The features come first, because the check at the end of loadNumbers counts the weights
    // against them.
    AdoptStoredFeatures(element, params);
    loadTargets(element);
    loadNumbers(element);
}

void CBinaryLogisticRegression::LoadBody(const CXMLElement& element)
{
    RequireVersion(element);
    loadNumbers(element);
}

void CBinaryLogisticRegression::loadNumbers(const CXMLElement& element)
{
    // Without the attribute "Value" the weights stay as they are: none in a new model, which
    // passes the check only if there are no features either.
    weights = OptionalAttribute(RequireChild(element, L"Weights"), L"Value", weights);
    freeTerm = RequireAttribute<double>(element, L"FreeTerm");
    CheckValidXml(findFault());
}

} // namespace Folion
