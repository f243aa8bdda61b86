#pragma once

#include "Trees/ClassificationTree.h"

namespace Folion {

// A member of the boosting classifier: it answers +1 or -1 for one object's values.
struct IWeakClassifier : IXmlSerializable<IWeakClassifier> {
    int Classify(const IFeaturesValues& values) const { return Classify(values.GetRawValues()); }
    // The same for values already taken out of their container, so that an ensemble takes them out once.
    virtual int Classify(const CRawFeaturesValues& values) const = 0;
};

// The sign of a free term plus a weighted sum of double values. There must be as many values as coefficients,
// and each coefficient's index must lie among them.
class CLinearWeakClassifierDouble : public IWeakClassifier {
public:
    struct CCoefficient {
        int FeatureIndex = 0;
        double Coeff = 0;
    };

    CLinearWeakClassifierDouble() = default;
    CLinearWeakClassifierDouble(double freeTerm, std::span<const CCoefficient> coefficients);

    using IWeakClassifier::Classify;
    int Classify(const CRawFeaturesValues& values) const override;

    void Serialize(CArchive& archive) override;
    void DoStore(CXMLElement& element) const override;
    void DoLoad(const CXMLElement& element) override;

private:
    double freeTerm = 0;
    CArray<CCoefficient> coefficients;
    // The least number of values that holds every index; above any count when an index is negative.
    std::int64_t valuesNeeded = 0;

    void updateValuesNeeded();
};

// +1 when the tree reaches a leaf of target 0, else -1.
class CTreeWeakClassifier : public IWeakClassifier {
public:
    using IWeakClassifier::Classify;
    int Classify(const CRawFeaturesValues& values) const override;

    void Serialize(CArchive& archive) override;
    void DoStore(CXMLElement& element) const override;
    void DoLoad(const CXMLElement& element) override;

private:
    CPtr<IClassificationTreeNode> root;
};

} // namespace Folion
