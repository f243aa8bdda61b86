/*
 * Decides between one target and everything else by comparing a density with a threshold. Classify
 * and EstimateProbability both take the density from calcDensity, which checks the features,
 * distribution, target and threshold at each call. Serialize and DoLoad fill the fields without
 * these checks, so an incomplete model shows itself at its first answer. Serialize carries params
 * as well, which DoStore and DoLoad leave out.
 */
#include "DensityRatio.h"
#include "Distributions/DistributionForms.h"
#include "OneClassClassifier.h"

namespace Folion {

namespace {

const auto registration = RegisterClass<COneClassClassifier>(L"Folion.OneClassClassifier");

constexpr int CurrentVersion = 2;
// Version 1 stored the target in the old classifiers' form.
constexpr int OldestVersion = 1;

} // namespace

double COneClassClassifier::calcDensity(const CObjectFeatures& features) const
{
    Require(features.GetFeaturesSet() == params.FeaturesSet, "the features are not those of \"{}\"", params.Name);
    Require(distribution != nullptr, "\"{}\" has no distribution", params.Name);
    Require(!target.GetIds().IsEmpty(), "the target of \"{}\" has no id", params.Name);
    // The comparison also refuses a NaN threshold, which is not above 0 either.
    Require(threshold > 0, "the Threshold {} of \"{}\" is not above 0", threshold, params.Name);
    return DensityAt(*distribution, features);
}

int COneClassClassifier::Classify(const CObjectFeatures& features) const
{
    // A density equal to the threshold, or a NaN one, gives index 0.
    return calcDensity(features) > threshold ? 1 : 0;
}

CQuality COneClassClassifier::EstimateProbability(const CObjectFeatures& features, int targetIndex) const
{
    const double density = calcDensity(features);
    Require(targetIndex == 0 || targetIndex == 1, "there is no target {}", targetIndex);
    // Both targets get the worst quality here, so in this case the two are not complements.
    if (std::isnan(density) || std::isnan(threshold)) {
        return CQuality::WorstQuality;
    }
    const double sum = threshold + density;
    if (!std::isnan(sum) && IsNoSum(sum)) {
        return CQuality::WorstQuality;
    }
    const CQuality quality = CQuality::FromRatio(density, sum);
    // Index 0 gets what the target leaves of the best quality. A density of 3 with a threshold of
    // 1 gives the target the ratio 3 / 4, and index 0 the remaining quarter.
    return targetIndex == 1 ? quality : CQuality(CQuality::BestQuality.Units() - quality.Units());
}

void COneClassClassifier::GetTargets(CClassificationTargets& result) const
{
    result.DeleteAll();
    // The complement shares the target's ids and is told apart by the flag. It must come first, as
    // Classify returns 0 for it.
    result.Add(CClassificationTarget(target.GetIds(), true));
    result.Add(target);
}

void COneClassClassifier::Serialize(CArchive& archive)
{
    const int version = archive.SerializeVersion(CurrentVersion, OldestVersion);
    archive.Serialize(params);
    // Only the form of the target differs between the versions. The params are read before it
    // because the old form is loaded with their name.
    if (version == OldestVersion) {
        target.LoadFromOldClassifier(archive, params.Name);
    } else {
        archive.Serialize(target);
    }
    archive.Serialize(distribution, threshold);
}

void COneClassClassifier::DoStore(CXMLElement& element) const
{
    StoreVersion(element, CurrentVersion);
    AppendRecord(element, L"Target", target);
    AppendDistribution(element, L"ProbabilityDistribution", distribution);
    SetAttributeValue(element, L"Threshold", threshold);
}

void COneClassClassifier::DoLoad(const CXMLElement& element)
{
    RequireVersion(element, OldestVersion);
    target.Load(RequireChild(element, L"Target"));
    distribution = RequireDistribution(element, L"ProbabilityDistribution");
    threshold = RequireAttribute<double>(element, L"Threshold");
}

} // namespace Folion
