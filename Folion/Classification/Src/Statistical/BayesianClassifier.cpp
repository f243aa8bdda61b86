/*
 * Classifies by comparing, for each target, the density of its distribution at the features times
 * its weight. calcWeightedDensities does this work for both evaluations: Classify picks the
 * largest product, and EstimateProbability gives one target's share of the sum. Targets and their
 * records lie in two parallel arrays, and the index in them is the class number. Loading accepts
 * three older archive layouts besides the current one, and findFault checks the result of every
 * load and precedes every evaluation.
 */
#include "BayesianClassifier.h"
#include "DensityRatio.h"
#include "Distributions/DistributionForms.h"

namespace Folion {

namespace {

const auto registration = RegisterClass<CBayesianClassifier>(L"Folion.BayesianClassifier");

constexpr int CurrentVersion = 3;

using CDensities = CFastArray<double, 16>;

void requirePlainTarget(const CClassificationTarget& target)
{
    Require(!target.IsInverted(), "the target {} of a Bayesian classifier is inverted", target.GetDescription());
}

} // namespace

// Every target starts with the weight 1.0, so the densities compete on equal terms. A count of
// distributions that differs from that of the targets is not refused here but by findFault, at the
// next evaluation or serialization.
CBayesianClassifier::CBayesianClassifier(const CClassifierParams& params, const CClassificationTargets& targets,
    const CArray<CPtr<const IProbabilityDistribution>>& distributions) :
    params(params), targets(targets)
{
    for (const auto& distribution : distributions) {
        Require(distribution != nullptr, {"BayesianClassifier", 44, "a distribution of a target is null"});
        targetModelParams.Add({1.0, distribution});
    }
}

CFault CBayesianClassifier::findFault() const
{
    if (!params.IsValid()) {
        return Format("the parameters of \"{}\" name no feature or no base", {params.Name});
    }
    // Equal sizes are what allow one index to serve both arrays, and a choice needs at least two
    // targets. An empty result means that no fault was found.
    if (targets.Size() != targetModelParams.Size() || targets.Size() < 2) {
        return Format("there are {} targets and {} records", {targets.Size(), targetModelParams.Size()});
    }
    return {};
}

// The caller provides room for one density per record. The products are left unnormalised, and
// their sum is returned.
double CBayesianClassifier::calcWeightedDensities(const CObjectFeatures& features, std::span<double> densities) const
{
    RequireValid(findFault());
    double sum = 0;
    for (int i = 0; i < targetModelParams.Size(); ++i) {
        const CTargetModelParams& record = targetModelParams[i];
        // Densities 0.2 and 0.1 with weights 1 and 3 give 0.2 and 0.3, and the sum 0.5. Classify
        // then returns 1, and the share of target 0 is 0.4.
        densities[i] = DensityAt(*record.Distribution, features) * record.ProbabilityEstimate;
        sum += densities[i];
    }
    return sum;
}

int CBayesianClassifier::Classify(const CObjectFeatures& features) const
{
    CDensities densities(targetModelParams.Size());
    calcWeightedDensities(features, {densities.GetPtr(), static_cast<std::size_t>(densities.Size())});
    // Starting below zero lets a density of 0 win, so when all are 0 the answer is index 0. Ties
    // go to the lower index. A NaN fails the comparison and is passed over, and if every density
    // is NaN the result is -1.
    double best = -1.0;
    int bestIndex = -1;
    for (int i = 0; i < densities.Size(); ++i) {
        if (densities[i] > best) {
            best = densities[i];
            bestIndex = i;
        }
    }
    return bestIndex;
}

CQuality CBayesianClassifier::EstimateProbability(const CObjectFeatures& features, int target) const
{
    RequireIndex(target, targets.Size());
    CDensities densities(targetModelParams.Size());
    const double sum =
        calcWeightedDensities(features, {densities.GetPtr(), static_cast<std::size_t>(densities.Size())});
    // The index was checked against the targets, while the buffer has the size of the records; the
    // validation inside calcWeightedDensities has ensured by now that the two sizes agree.
    const double density = densities[target];
    // A NaN, or a sum that IsNoSum rejects, allows no meaningful share, so the worst quality is
    // returned before the ratio is formed.
    if (std::isnan(density) || std::isnan(sum) || IsNoSum(sum)) {
        return CQuality::WorstQuality;
    }
    return CQuality::FromRatio(density, sum);
}

void CBayesianClassifier::addRecord(const CClassificationTarget& target, const CTargetModelParams& record)
{
    // The check precedes both additions, so a refused target leaves the two arrays equally long.
    requirePlainTarget(target);
    targets.Add(target);
    targetModelParams.Add(record);
}

void CBayesianClassifier::Serialize(CArchive& archive)
{
    const int version = archive.SerializeVersion(CurrentVersion);
    // The parameters must be read before the records, because loading version 1 passes their name
    // on to each target.
    archive.Serialize(params);
    if (archive.IsStoring() || version == CurrentVersion) {
        archive.Serialize(targets);
        if (archive.IsStoring()) {
            archive << targetModelParams.Size();
            for (const CTargetModelParams& record : targetModelParams) {
                archive << record.ProbabilityEstimate << record.Distribution;
            }
        } else {
            targetModelParams.DeleteAll();
            for (int count = archive.ReadCount(sizeof(double) + 1); count > 0; --count) {
                CTargetModelParams& record = targetModelParams.Add({});
                archive >> record.ProbabilityEstimate >> record.Distribution;
            }
        }
    } else if (version == 2) {
        loadRecordsByTarget(archive);
    } else {
        loadOldRecords(archive, version);
    }
    // This runs after storing as well as after loading, and for all the layouts above.
    CheckValid(archive, findFault());
}

// Version 0 named page-object kinds by number; version 1 stored targets in the old classifiers' form.
void CBayesianClassifier::loadOldRecords(CArchive& archive, int version)
{
    targets.DeleteAll();
    targetModelParams.DeleteAll();
    // The count is a plain integer here, and a zero or negative one reads no records; the
    // validation at the end of Serialize then refuses the classifier for having fewer than two
    // targets.
    for (int count = archive.Read<int>(); count > 0; --count) {
        CClassificationTarget target;
        if (version == 0) {
            const int kind = archive.ReadSmallValue();
            target = CClassificationTarget(EnumToText(EnumNames(TPageObject{}), kind));
        } else {
            target.LoadFromOldClassifier(archive, params.Name);
        }
        CTargetModelParams record;
        archive >> record.ProbabilityEstimate >> record.Distribution;
        addRecord(target, record);
    }
}

// Version 2 kept a map from target to record. Its entries are taken in ascending order of the targets' descriptions;
// of two entries for one target the later stands.
void CBayesianClassifier::loadRecordsByTarget(CArchive& archive)
{
    CMap<CUnicodeString, std::pair<CClassificationTarget, CTargetModelParams>> byTarget;
    for (int count = archive.ReadCount(); count > 0; --count) {
        const auto target = archive.Read<CClassificationTarget>();
        CTargetModelParams record;
        archive >> record.ProbabilityEstimate >> record.Distribution;
        byTarget.Set(target.GetDescription(), {target, record});
    }
    targets.DeleteAll();
    targetModelParams.DeleteAll();
    // This order fixes the class numbers that Classify returns. Entries for "Text", "Picture" and
    // "Text" again leave two records: "Picture" at 0, and at 1 "Text" with the values of the third
    // entry.
    for (const CUnicodeString& description : byTarget.SortedKeys()) {
        const auto& [target, record] = byTarget.Get(description);
        addRecord(target, record);
    }
}

void CBayesianClassifier::DoStore(CXMLElement& element) const
{
    StoreVersion(element, CurrentVersion);
    // The loop below indexes both arrays by the number of targets, so the sizes are compared
    // before the first child is written.
    Require(targets.Size() == targetModelParams.Size(), "there are {} targets and {} records", targets.Size(),
        targetModelParams.Size());
    for (int i = 0; i < targets.Size(); ++i) {
        CXMLElement child = element.AppendChild(L"TargetModelParams");
        AppendRecord(child, L"Target", targets[i]);
        SetAttributeValue(child, L"ProbabilityEstimate", targetModelParams[i].ProbabilityEstimate);
        AppendDistribution(child, L"ProbabilityDistribution", targetModelParams[i].Distribution);
    }
}

void CBayesianClassifier::DoLoad(const CXMLElement& element)
{
    RequireVersion(element);
    targets.DeleteAll();
    targetModelParams.DeleteAll();
    for (const CXMLElement& child : element.Children()) {
        // The parameters share the parent element with the records, so their child is skipped;
        // every other child is read as a record, whatever its name.
        if (child.GetName() == L"ClassifierParams") {
            continue;
        }
        CClassificationTarget target;
        target.Load(RequireChild(child, L"Target"));
        const auto weight = RequireAttribute<double>(child, L"ProbabilityEstimate");
        // Going through addRecord applies the check for inverted targets to XML as well, and the
        // order of the children becomes the order of the class numbers.
        addRecord(target, {weight, RequireDistribution(child, L"ProbabilityDistribution")});
    }
    CheckValidXml(findFault());
}

} // namespace Folion
