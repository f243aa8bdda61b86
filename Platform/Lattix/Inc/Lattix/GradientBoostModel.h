#pragma once

#include <Lattix/ModelRegistry.h>

// A gradient-boosted ensemble of regression trees: the prediction is the sum of what each tree's leaf gives.
namespace Lattix {

// A node of a trained tree, in an array where the root comes first. A branching node sends a vector to Left when
// its feature's value is at most Value, else to Right; a leaf, whose FeatureIndex is -1, gives Value.
struct CGradientBoostNode {
    int FeatureIndex = -1;
    double Value = 0;
    int Left = -1;
    int Right = -1;

    bool IsLeaf() const { return FeatureIndex < 0; }
    bool operator==(const CGradientBoostNode&) const = default;
};

using CGradientBoostTree = Bsl::CArray<CGradientBoostNode>;

// The trained trees. Any number of threads may predict at once; ReorderForPrediction writes unless the order is
// right already, and so needs the model to itself.
struct BSL_EXPORT IGradientBoostRegressionModel : IRegressionModel {
    // Adds, for each feature below featuresCount, the number of nodes that branch on it to its entry of the counts,
    // which must hold featuresCount entries.
    virtual void CalcFeatureStatistics(int featuresCount, Bsl::CArray<int>& counts) const = 0;
    // Lays each tree out so that a walk from the root moves forward in memory. Predictions do not change, and a
    // model in that order already is not written to.
    virtual void ReorderForPrediction() = 0;

    virtual int GetTreesCount() const = 0;
    virtual const CGradientBoostTree& GetTree(int index) const = 0;
};

// A model of the trees as a trainer gave them. A tree that is empty, a child index outside its tree, a node that is
// reached twice or never, and a leaf with children are internal errors.
BSL_EXPORT Bsl::CPtr<IGradientBoostRegressionModel> CreateGradientBoostModel(
    const Bsl::CArray<CGradientBoostTree>& trees);

} // namespace Lattix
