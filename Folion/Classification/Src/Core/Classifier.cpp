/*
 * Supplies what classifiers share: a yes-or-no probability, target lookup, XML storage and the
 * conversion of a raw prediction into a quality. Store writes the class name, the parameters and
 * then the derived class's own data; Load creates the object by that name and fills it in the same
 * order.
 */
#include "ModelXml.h"

#include <Folion/Core/Classifier.h>

#include <cmath>

namespace Folion {

CQuality IClassifier::EstimateProbability(const CObjectFeatures& features, int targetIndex) const
{
    // The fallback for classifiers without probabilities of their own: full confidence in the
    // chosen target and none in the others.
    return Classify(features) == targetIndex ? CQuality::BestQuality : CQuality::WorstQuality;
}

CClassifierParams& IClassifier::GetParamsRW()
{
    return const_cast<CClassifierParams&>(GetParams());
}

int IClassifier::GetTargetIndexAssociatedWith(const CUnicodeString& id) const
{
    CClassificationTargets targets;
    GetTargets(targets);
    return targets.GetTargetIndexAssociatedWith(id);
}

void IClassifier::Store(CXMLElement& element) const
{
    StoreExternalName(element, *this);
    AppendRecord(element, L"ClassifierParams", GetParams());
    DoStore(element);
}

CPtr<IClassifier> IClassifier::Load(const CXMLElement& element, const CClassifierParams& defaults)
{
    const CUnicodeString className = LoadExternalName(element);
    CPtr<IClassifier> classifier = CreateObject<IClassifier>(className);
    // Parameters are set before DoLoad, so that the derived class can rely on them while reading
    // its data. A record without them takes the caller's defaults.
    if (const CXMLElement params = element.GetChildByName(L"ClassifierParams"); !params.IsNull()) {
        classifier->GetParamsRW().Load(params);
    } else {
        classifier->GetParamsRW() = defaults;
    }
    WithContext([&] { classifier->DoLoad(element); }, "{}", className);
    return classifier;
}

CQuality IPredictionValueCalculator::ConvertToQuality(
    double value, double threshold, double scaleBelow, double scaleAbove, int target)
{
    Require(scaleBelow > 0, {"Classifier", 68, "the scale below the threshold is {}"}, scaleBelow);
    Require(scaleAbove > 0, {"Classifier", 69, "the scale above the threshold is {}"}, scaleAbove);
    // Each side of the threshold has its own slope. Value 3, threshold 1 and scale above 0.5 give
    // distance 1 and probability about 0.73; a value at the threshold gives 0.5.
    const double distance = (value - threshold) * (value > threshold ? scaleAbove : scaleBelow);
    // The logistic function, in a form whose exponents are never positive.
    const double probability = std::exp(-std::max(0.0, -distance)) / (std::exp(-std::abs(distance)) + 1);
    // The probability belongs to a nonzero target, and target 0 gets the rest, so the two add up
    // to 1.
    return CQuality::FromProbability(target != 0 ? probability : 1 - probability);
}

} // namespace Folion
