#include "FlatForest.h"

#include <limits>

namespace Folion {

namespace {

bool isKnown(TFeatureType type)
{
    return type == TFeatureType::Double || type == TFeatureType::UChar || type == TFeatureType::Char;
}

} // namespace

CFlatForest::CFlatForest(std::span<const CPtr<IClassificationTreeNode>> trees)
{
    std::vector<TFeatureType> types;
    isUsable = true;
    for (const CPtr<IClassificationTreeNode>& tree : trees) {
        roots.push_back(static_cast<int>(nodes.size()));
        isUsable = isUsable && add(tree.Ptr(), 0, types);
    }
    if (!types.empty()) {
        type = types.front();
    }
    isUsable = isUsable
        && std::ranges::all_of(types, [&](TFeatureType nodeType) { return isKnown(nodeType) && nodeType == type; });
    if (!isUsable) {
        nodes.clear();
        targets.clear();
        roots.clear();
    }
}

bool CFlatForest::add(const IClassificationTreeNode* node, int depth, std::vector<TFeatureType>& types)
{
    const int at = static_cast<int>(nodes.size());
    if (const auto* leaf = dynamic_cast<const CClassificationTreeLeaf*>(node)) {
        nodes.push_back({-std::numeric_limits<double>::infinity(), 0, at});
        targets.push_back(leaf->Target);
        stepsCount = std::max(stepsCount, depth);
        return true;
    }
    const auto* branch = dynamic_cast<const CClassificationTreeBranchingNode*>(node);
    if (branch == nullptr || branch->FeatureIndex() < 0) {
        return false;
    }
    nodes.push_back({branch->Threshold().ComparedValue(), branch->FeatureIndex(), -1});
    targets.push_back(-1);
    types.push_back(branch->Threshold().Type);
    featuresNeeded = std::max(featuresNeeded, branch->FeatureIndex() + 1);
    if (!add(branch->Left(), depth + 1, types)) {
        return false;
    }
    nodes[at].Next = static_cast<int>(nodes.size());
    return add(branch->Right(), depth + 1, types);
}

} // namespace Folion
