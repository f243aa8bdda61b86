#pragma once

#include <Folion/Core/Enumerations.h>
#include <Folion/Core/FeaturesValues.h>
#include <Folion/Core/XmlSerializable.h>

namespace Folion {

// What a node of a regression tree states about itself.
struct CRegressionNodeInfo {
    // -1 for a leaf.
    int FeatureIndex = -1;
    // A branching node's threshold or a leaf's prediction.
    double Value = 0;
    // Set by branching nodes alone.
    TFeatureType FeatureType = TFeatureType::Double;
};

// A node of a binary regression tree over one object's values, built by callers and kept by them. A branching node
// sends values at most its threshold to the left. Values of another element type than a branching node reads, an
// index outside them and a missing child on the way are internal errors. Trees nest no deeper than archives do.
struct BSL_EXPORT IRegressionTreeNode : IXmlSerializable<IRegressionTreeNode> {
    void Serialize(CArchive& archive) override = 0;

    double Predict(const IFeaturesValues& values) const { return Predict(values.GetRawValues()); }
    // The same for values already taken out of their container.
    virtual double Predict(const CRawFeaturesValues& values) const = 0;
    virtual void GetNodeInfo(CRegressionNodeInfo& info) const = 0;
    // Null for a leaf.
    virtual CPtr<IRegressionTreeNode> GetLeftChild() const = 0;
    virtual CPtr<IRegressionTreeNode> GetRightChild() const = 0;
    // The number of levels, 1 for a leaf.
    virtual int GetDepth() const = 0;
};

} // namespace Folion
