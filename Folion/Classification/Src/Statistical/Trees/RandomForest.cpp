#include "RandomForest.h"

namespace Folion {

namespace {

const auto forestRegistration = RegisterClass<CRandomForestClassifier>(L"Folion.RandomForestClassifier");
const auto twoClassesRegistration =
    RegisterClass<CRandomForestDiffClassifier>(L"Folion.RandomForestClassifier2Classes");

constexpr int CurrentVersion = 0;

} // namespace

void CRandomForestClassifier::countVotes(const CObjectFeatures& features, int membersCount, CVotes& votes) const
{
    const auto voters = FirstMembers(trees, membersCount);
    Require(features.GetFeaturesSet() == params.FeaturesSet, "the features are not those of \"{}\"", params.Name);
    const CRawFeaturesValues values = features.GetFeaturesValues()->GetRawValues();
    votes.SetSize(targets.Size());
    std::ranges::fill(votes, 0);
    // The flat trees name only the targets that there are, unless the targets have changed since.
    if (flatForest.Serves(values) && flatForest.TargetsNeeded() <= votes.Size()) {
        int* counts = votes.GetPtr();
        flatForest.ForEachTarget(values, static_cast<int>(std::ssize(voters)), [&](int target) { ++counts[target]; });
        return;
    }
    for (const auto& tree : voters) {
        Require(tree != nullptr, "a tree of \"{}\" is missing", params.Name);
        const int target = tree->FindLeaf(values).Target;
        RequireIndex(target, votes.Size());
        ++votes[target];
    }
}

int CRandomForestClassifier::Classify(const CObjectFeatures& features, int membersCount) const
{
    CVotes votes;
    countVotes(features, membersCount, votes);
    // The first of equal counts wins.
    return votes.IsEmpty() ? 0 : static_cast<int>(std::ranges::max_element(votes) - votes.begin());
}

CQuality CRandomForestClassifier::EstimateProbability(
    const CObjectFeatures& features, int target, int membersCount) const
{
    CVotes votes;
    countVotes(features, membersCount, votes);
    RequireIndex(target, targets.Size());
    return CQuality::FromRatio(votes[target], trees.Size());
}

CFault CRandomForestClassifier::findFault() const
{
    if (!params.IsValid()) {
        return Format("the parameters of \"{}\" need a feature and a base", {params.Name});
    }
    if (targets.Size() < 2) {
        return Format("there are {} targets, not 2 or more", {targets.Size()});
    }
    if (trees.IsEmpty()) {
        return std::string("there are no trees");
    }
    return std::nullopt;
}

void CRandomForestClassifier::Serialize(CArchive& archive)
{
    archive.SerializeVersion(CurrentVersion);
    archive.Serialize(params, targets);
    serializeTrees(archive);
}

void CRandomForestClassifier::serializeTrees(CArchive& archive)
{
    archive.Serialize(trees);
    CheckValid(archive, findFault());
    prepare();
}

void CRandomForestClassifier::DoStore(CXMLElement& element) const
{
    StoreVersion(element, CurrentVersion);
    AppendRecords(element, L"Targets", L"Target", targets);
    CXMLElement forest = element.AppendChild(L"Forest");
    for (const auto& tree : trees) {
        StoreTreeNode(forest, L"Tree", tree);
    }
}

void CRandomForestClassifier::DoLoad(const CXMLElement& element)
{
    RequireVersion(element);
    LoadRecords(RequireChild(element, L"Targets"), targets);
    LoadRecords(RequireChild(element, L"Forest"), trees);
    CheckValidXml(findFault());
    prepare();
}

void CRandomForestDiffClassifier::SetTargets(
    const CClassificationTarget& positive, const CClassificationTarget& negative)
{
    // Through copies, since the arguments may be this model's own targets.
    CClassificationTargets both;
    both.Add(positive);
    both.Add(negative);
    targets = std::move(both);
}

void CRandomForestDiffClassifier::SerializeBody(CArchive& archive)
{
    archive.SerializeVersion(CurrentVersion);
    serializeTrees(archive);
}

void CRandomForestDiffClassifier::StoreBody(CXMLElement& element) const
{
    StoreVersion(element, CurrentVersion);
    for (const auto& tree : trees) {
        StoreTreeNode(element, L"Tree", tree);
    }
}

void CRandomForestDiffClassifier::LoadBody(const CXMLElement& element)
{
    RequireVersion(element);
    LoadRecords(element, trees);
    CheckValidXml(findFault());
    prepare();
}

} // namespace Folion
