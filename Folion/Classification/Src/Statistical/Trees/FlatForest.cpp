#include "FlatForest.h"

#include <deque>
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
    wideNodes.push_back({-std::numeric_limits<double>::infinity(), 0, -1});
    targets.push_back(-1);
    isUsable = true;
    for (const CPtr<IClassificationTreeNode>& tree : trees) {
        roots.push_back(static_cast<int>(wideNodes.size()));
        isUsable = isUsable && add(tree.Ptr(), types);
    }
    if (!types.empty()) {
        type = types.front();
    }
    isUsable = isUsable
        && std::ranges::all_of(types, [&](TFeatureType nodeType) { return isKnown(nodeType) && nodeType == type; });
    if (!isUsable) {
        wideNodes.clear();
        targets.clear();
        roots.clear();
        return;
    }
    narrow();
}

bool CFlatForest::add(const IClassificationTreeNode* root, std::vector<TFeatureType>& types)
{
    struct CPlace {
        const IClassificationTreeNode* Node;
        int Depth;
    };
    // Each node's place is taken when its parent is laid out, in the order of the queue.
    std::deque<CPlace> pending{{root, 0}};
    wideNodes.emplace_back();
    targets.push_back(-1);
    for (int at = static_cast<int>(wideNodes.size()) - 1; !pending.empty(); ++at) {
        const auto [node, depth] = pending.front();
        pending.pop_front();
        if (const auto* leaf = dynamic_cast<const CClassificationTreeLeaf*>(node)) {
            wideNodes[at] = {-std::numeric_limits<double>::infinity(), 0, -1};
            targets[at] = leaf->Target;
            stepsCount = std::max(stepsCount, depth);
            continue;
        }
        const auto* branch = dynamic_cast<const CClassificationTreeBranchingNode*>(node);
        if (branch == nullptr || branch->FeatureIndex() < 0) {
            return false;
        }
        const int children = static_cast<int>(wideNodes.size());
        wideNodes[at] = {branch->Threshold().ComparedValue(), branch->FeatureIndex(), children - at};
        types.push_back(branch->Threshold().Type);
        featuresNeeded = std::max(featuresNeeded, branch->FeatureIndex() + 1);
        wideNodes.resize(children + 2);
        targets.resize(children + 2, -1);
        pending.push_back({branch->Left(), depth + 1});
        pending.push_back({branch->Right(), depth + 1});
    }
    return true;
}

void CFlatForest::narrow()
{
    const bool fits = std::ranges::all_of(wideNodes, [](const CWideNode& node) {
        return static_cast<double>(static_cast<float>(node.Threshold)) == node.Threshold
            && node.Feature <= std::numeric_limits<std::uint16_t>::max()
            && node.ChildrenOffset <= std::numeric_limits<std::int16_t>::max();
    });
    if (!fits) {
        return;
    }
    for (const CWideNode& node : wideNodes) {
        narrowNodes.push_back({static_cast<float>(node.Threshold), static_cast<std::uint16_t>(node.Feature),
            static_cast<std::int16_t>(node.ChildrenOffset)});
    }
    wideNodes.clear();
    wideNodes.shrink_to_fit();
}

} // namespace Folion
