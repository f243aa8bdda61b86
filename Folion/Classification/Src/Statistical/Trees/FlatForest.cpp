/*
 * Copies a forest's linked nodes into one array that can be walked without virtual calls. The
 * constructor lays out each tree with add, checks that the branching nodes agree on one known
 * type, and lets narrow shrink the nodes when all of them fit. If any tree cannot be copied the
 * arrays are emptied and Serves answers false, so the caller has to use the trees themselves.
 */
#include "FlatForest.h"

#include <deque>
#include <limits>

namespace Folion {

namespace {

// Answers where RequireKnownType would raise an error: an unknown type only makes the forest
// unusable.
bool isKnown(TFeatureType type)
{
    return type == TFeatureType::Double || type == TFeatureType::UChar || type == TFeatureType::Char;
}

} // namespace

CFlatForest::CFlatForest(std::span<const CPtr<IClassificationTreeNode>> trees)
{
    std::vector<TFeatureType> types;
    wideNodes.push_back(leaf<CWideNode>(0));
    isUsable = true;
    for (const CPtr<IClassificationTreeNode>& tree : trees) {
        // The root's place is taken before add, which appends the root at the current end of the
        // array.
        roots.push_back(static_cast<int>(wideNodes.size()));
        isUsable = isUsable && add(tree.Ptr(), types);
    }
    if (!types.empty()) {
        type = types.front();
    }
    // Even a leaf reads a value.
    featuresNeeded = std::max(featuresNeeded, 1);
    isUsable = isUsable
        && std::ranges::all_of(types, [&](TFeatureType nodeType) { return isKnown(nodeType) && nodeType == type; });
    if (!isUsable) {
        wideNodes.clear();
        roots.clear();
        return;
    }
    narrow();
}

bool CFlatForest::add(const IClassificationTreeNode* root, std::vector<TFeatureType>& types)
{
    // Each node's place is taken when its parent is laid out, in the order of the queue.
    std::deque<const IClassificationTreeNode*> pending{root};
    wideNodes.emplace_back();
    // Nodes leave the queue in the order in which their places were taken, so at is the place of
    // the node in front. A first root at 1 gets children at 2 and 3, offset 1; if the node at 2
    // branches, its children go to 4 and 5, offset 2.
    for (int at = static_cast<int>(wideNodes.size()) - 1; !pending.empty(); ++at) {
        const IClassificationTreeNode* node = pending.front();
        pending.pop_front();
        if (const auto* leafNode = dynamic_cast<const CClassificationTreeLeaf*>(node)) {
            if (leafNode->Target < 0) {
                return false;
            }
            wideNodes[at] = leaf<CWideNode>(leafNode->Target);
            targetsNeeded = std::max(targetsNeeded, leafNode->Target + 1);
            continue;
        }
        const auto* branch = dynamic_cast<const CClassificationTreeBranchingNode*>(node);
        // A missing child fails both casts and ends here too, so a damaged tree is refused rather
        // than followed.
        if (branch == nullptr || branch->FeatureIndex() < 0) {
            return false;
        }
        const int children = static_cast<int>(wideNodes.size());
        wideNodes[at] = {branch->Threshold().ComparedValue(), branch->FeatureIndex(), children - at};
        types.push_back(branch->Threshold().Type);
        featuresNeeded = std::max(featuresNeeded, branch->FeatureIndex() + 1);
        wideNodes.resize(children + 2);
        pending.push_back(branch->Left());
        pending.push_back(branch->Right());
    }
    return true;
}

void CFlatForest::narrow()
{
    const auto isLeaf = [](const CWideNode& node) { return node.ChildrenOffset < 0; };
    // All or nothing: one threshold that is no exact float, one offset above 32767 or one target
    // above 4194303 keeps the whole forest wide.
    const bool fits = featuresNeeded <= MaxNarrowFeatures && std::ranges::all_of(wideNodes, [&](const CWideNode& node) {
        if (isLeaf(node)) {
            return targetOf(node) <= static_cast<int>(CNarrowNode::TargetMask);
        }
        return Bsl::FloatBitsBelow(node.Threshold).IsExact
            && node.ChildrenOffset <= std::numeric_limits<std::int16_t>::max();
    });
    if (!fits) {
        return;
    }
    for (const CWideNode& node : wideNodes) {
        narrowNodes.push_back(isLeaf(node)
                ? leaf<CNarrowNode>(targetOf(node))
                : CNarrowNode{narrowThreshold(node.Threshold), static_cast<std::uint16_t>(node.Feature),
                    static_cast<std::int16_t>(node.ChildrenOffset)});
    }
    // The walk chooses the narrow nodes whenever there are any, so the wide ones are no longer
    // needed.
    wideNodes.clear();
    wideNodes.shrink_to_fit();
}

std::uint32_t CFlatForest::narrowThreshold(double threshold)
{
    const std::uint32_t bits = Bsl::FloatBitsBelow(threshold).Bits;
    // A value's integer is at least that of -inf, above the one below it: nothing is below -inf.
    return (bits & 0x7fffffffU) > 0x7f800000U ? 0 : orderOf(bits) - 1;
}

} // namespace Folion
