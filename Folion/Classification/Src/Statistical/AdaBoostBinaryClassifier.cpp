/*
 * Evaluates an ensemble of weak classifiers and moves it to and from archives and XML. Both
 * evaluations go through an integer evaluator that is built on first use from the whole ensemble
 * and dropped by every load. Classify takes the sign of the vote, while EstimateProbability
 * divides the vote by the multiplier and passes it through the logistic function. Each storage
 * form comes as a full variant and a body variant, which leaves out the targets and shares the
 * helpers for the numbers.
 */
#include "AdaBoostBinaryClassifier.h"

#include <cmath>

namespace Folion {

namespace {

const auto registration = RegisterClass<CAdaBoostBinaryClassifier>(L"Folion.AdaBoostBinaryClassifier");

constexpr int CurrentVersion = 5;
constexpr int OldestVersion = 2;
constexpr int LargestWeight = 2147483647;
// Beyond this the logistic function is exactly 0 or 1.
constexpr double SaturatedArgument = 700;

// Rounded half away from zero.
double roundAway(double value)
{
    return std::trunc(value > 0 ? value + 0.5 : value - 0.5);
}

} // namespace

// The weights as integers whose absolute values add up to about the largest int32.
class CAdaBoostBinaryClassifier::CIntegerEvaluator {
public:
    explicit CIntegerEvaluator(std::span<const CWeakClassifierEntry> entries);

    int Multiplier() const { return multiplier; }
    // The entries must be a leading part of those the evaluator was built from, since the weights
    // are matched to them by index.
    std::int64_t Vote(const CRawFeaturesValues& values, std::span<const CWeakClassifierEntry> entries) const;

private:
    int multiplier = -1;
    CFastArray<int, 1024> weights;
};

CAdaBoostBinaryClassifier::CIntegerEvaluator::CIntegerEvaluator(std::span<const CWeakClassifierEntry> entries)
{
    double sum = 0;
    for (const CWeakClassifierEntry& entry : entries) {
        sum += std::abs(entry.Alpha);
    }
    // Weights that add up to 1 or less take the largest multiplier, which also avoids a division
    // by zero when all of them are zero.
    if (entries.empty() || sum <= 1.0) {
        multiplier = LargestWeight;
    } else {
        // Weights 3 and 1 add up to 4, and 2147483647 / 4 = 536870911.75 is rounded to 536870912.
        // The integer weights are then 1610612736 and 536870912. A sum above 4294967294 would
        // round the multiplier to 0, and the requirement below refuses it.
        const double rounded = roundAway(LargestWeight / sum);
        Require(rounded >= 1, "the weights add up to {}, too much to quantise", sum);
        multiplier = static_cast<int>(rounded);
    }
    weights.SetSize(static_cast<int>(entries.size()));
    for (std::size_t index = 0; index < entries.size(); ++index) {
        // The clamp is needed because the multiplier may have been rounded up. A single weight of
        // 4 gives 536870912 * 4 = 2147483648, one more than an int holds, and is cut to
        // 2147483647.
        const double weight =
            std::clamp(roundAway(multiplier * entries[index].Alpha), -1.0 * LargestWeight, 1.0 * LargestWeight);
        weights[static_cast<int>(index)] = static_cast<int>(weight);
    }
}

std::int64_t CAdaBoostBinaryClassifier::CIntegerEvaluator::Vote(
    const CRawFeaturesValues& values, std::span<const CWeakClassifierEntry> entries) const
{
    std::int64_t vote = 0;
    for (std::size_t index = 0; index < entries.size(); ++index) {
        const int weight = weights[static_cast<int>(index)];
        // An answer of 1 adds the weight and any other answer subtracts it. The sum is 64 bits
        // wide because rounding can carry the total of the weights past the range of an int.
        vote += entries[index].Classifier->Classify(values) == 1 ? weight : -std::int64_t{weight};
    }
    return vote;
}

// The constructor and destructor are defined here because the unique_ptr member needs the complete
// CIntegerEvaluator, which is declared in the header but defined above.
CAdaBoostBinaryClassifier::CAdaBoostBinaryClassifier() = default;
CAdaBoostBinaryClassifier::~CAdaBoostBinaryClassifier() = default;

const CAdaBoostBinaryClassifier::CIntegerEvaluator& CAdaBoostBinaryClassifier::getEvaluator() const
{
    if (evaluator == nullptr) {
        // The model outlives whatever manager the first caller has switched in.
        const CMemoryManagerSwitcher defaultAllocation(nullptr);
        // All the weak classifiers go in, even when the caller asks for fewer members, so one
        // multiplier and one set of weights serve every membersCount.
        evaluator = std::make_unique<CIntegerEvaluator>(std::span(weakClassifiers.begin(), weakClassifiers.end()));
    }
    return *evaluator;
}

int CAdaBoostBinaryClassifier::Classify(const CObjectFeatures& features, int membersCount) const
{
    const auto members = FirstMembers(weakClassifiers, membersCount);
    // A tied vote of 0 gives class 0, as does an evaluation with no members.
    return getEvaluator().Vote(features.GetFeaturesValues()->GetRawValues(), members) > 0 ? 1 : 0;
}

CQuality CAdaBoostBinaryClassifier::EstimateProbability(
    const CObjectFeatures& features, int target, int membersCount) const
{
    requireTarget(target);
    const auto members = FirstMembers(weakClassifiers, membersCount);
    const CIntegerEvaluator& integers = getEvaluator();
    const std::int64_t vote = integers.Vote(features.GetFeaturesValues()->GetRawValues(), members);
    // Dividing by the multiplier brings the vote back to the range of the Alpha values. With
    // weights 3 and 1 and answers 1 and 0, the vote is 1073741824 and the quotient is 2. A scale
    // of 1.5 and a shift of -1 then give the argument 2 and a probability of about 0.88.
    const double argument = static_cast<double>(vote) * scale / static_cast<double>(integers.Multiplier()) + shift;
    double probability = 1 / (std::exp(-argument) + 1);
    if (argument >= SaturatedArgument) {
        probability = 1;
    } else if (argument <= -SaturatedArgument) {
        probability = 0;
    }
    return CQuality::FromProbability(target == 1 ? probability : 1 - probability);
}

void CAdaBoostBinaryClassifier::Serialize(CArchive& archive)
{
    const int version = archive.SerializeVersion(CurrentVersion, OldestVersion);
    if (version == 3 || version == 4) {
        archive.ReadSmallValue(); // an obsolete setting
    }
    archive.Serialize(params);
    serializeTargets(archive, version <= 3);
    serializeNumbers(archive);
}

// Neither the parameters nor the targets are in the body, so whoever holds the body has to supply
// them.
void CAdaBoostBinaryClassifier::SerializeBody(CArchive& archive)
{
    archive.SerializeVersion(CurrentVersion, OldestVersion);
    serializeNumbers(archive);
}

void CAdaBoostBinaryClassifier::serializeNumbers(CArchive& archive)
{
    if (archive.IsStoring()) {
        archive << weakClassifiers.Size();
        for (const CWeakClassifierEntry& entry : weakClassifiers) {
            archive.SerializeVersion(0);
            archive << entry.Alpha << entry.Classifier;
        }
    } else {
        // The evaluator holds weights by index for the former entries, so keeping it would apply
        // old weights to the new classifiers.
        evaluator.reset();
        weakClassifiers.DeleteAll();
        for (int count = archive.ReadCount(); count > 0; --count) {
            archive.SerializeVersion(0);
            CWeakClassifierEntry& entry = weakClassifiers.Add({});
            archive.Serialize(entry.Alpha);
            archive.SerializeRequired(entry.Classifier);
        }
    }
    // Scale and shift follow the weak classifiers in both directions, so this line stands after
    // the two branches.
    archive.Serialize(scale, shift);
}

void CAdaBoostBinaryClassifier::DoStore(CXMLElement& element) const
{
    storeScaling(element);
    storeTargets(element);
    storeWeakClassifiers(element);
}

void CAdaBoostBinaryClassifier::StoreBody(CXMLElement& element) const
{
    storeScaling(element);
    storeWeakClassifiers(element);
}

void CAdaBoostBinaryClassifier::storeScaling(CXMLElement& element) const
{
    // The version is written here because both ways of storing begin with this method, and
    // LoadBody asks for it first.
    StoreVersion(element, CurrentVersion);
    SetAttributeValue(element, L"Scale", scale);
    SetAttributeValue(element, L"Shift", shift);
}

void CAdaBoostBinaryClassifier::storeWeakClassifiers(CXMLElement& element) const
{
    CXMLElement container = element.AppendChild(L"WeakClassifiers");
    for (const CWeakClassifierEntry& entry : weakClassifiers) {
        // The check comes before the child is appended, and guards the call through the pointer
        // below.
        Require(entry.Classifier != nullptr, "a weak classifier is missing");
        CXMLElement child = container.AppendChild(L"WeakClassifier");
        SetAttributeValue(child, L"Alpha", entry.Alpha);
        entry.Classifier->Store(child);
    }
}

void CAdaBoostBinaryClassifier::DoLoad(const CXMLElement& element)
{
    LoadBody(element);
    loadTargets(element);
}

void CAdaBoostBinaryClassifier::LoadBody(const CXMLElement& element)
{
    RequireVersion(element, OldestVersion);
    scale = RequireAttribute<double>(element, L"Scale");
    shift = RequireAttribute<double>(element, L"Shift");
    const CXMLElement container = RequireChild(element, L"WeakClassifiers");
    evaluator.reset();
    weakClassifiers.DeleteAll();
    for (const CXMLElement& child : container.Children()) {
        const double alpha = RequireAttribute<double>(child, L"Alpha");
        weakClassifiers.Add({alpha, IWeakClassifier::Load(child)});
    }
}

} // namespace Folion
