#pragma once

#include <Folion/GraphicalModels/Factor.h>
#include <Folion/GraphicalModels/PlateModelDomain.h>
#include <Folion/Statistical/ProbabilityDistribution.h>

// The two kinds of conditional distribution that a plate model is made of. Variables are named by their index in the
// plate model's domain. Copies share the table or the distributions.
namespace Folion {

// P(variable | parents) of one hidden variable, laid out over (parent 0, ..., parent k-1, variable) with the first
// position fastest: for each configuration of the parents, the variable's states lie apart by the product of the
// parents' counts. Nothing is checked until a factor is made.
class BSL_EXPORT CTabularConditionalProbabilityDistribution {
public:
    CTabularConditionalProbabilityDistribution() = default;
    CTabularConditionalProbabilityDistribution(
        int variableIndex, const CArray<int>& parentsIndexes, const CFloatVector& table) :
        variableIndex(variableIndex), parentsIndexes(parentsIndexes), table(table)
    {}

    int GetVariableIndex() const { return variableIndex; }
    const CArray<int>& GetParentsIndexes() const { return parentsIndexes; }
    const CFloatVector& GetTable() const { return table; }

    // The factor in one plate instance, sharing the table: an out-of-plate parent is the same variable in every
    // instance, a plate parent that of the same instance. No variable, an index or instance outside the domain and a
    // table of the wrong length are internal errors.
    CFactor CreateFactor(const CPlateModelDomain& domain, int plateInstance) const;

    void Serialize(CArchive& archive);
    void Store(CXMLElement& element) const;
    // Appends to the parents held already.
    void Load(const CXMLElement& element);

private:
    int variableIndex = -1;
    CArray<int> parentsIndexes;
    CFloatVector table;
};

// An observed child of one hidden variable, outside the factor graph: one distribution of the feature vector per
// state of its parent. It turns an object's features into soft evidence on the parent.
class BSL_EXPORT CVirtualChildConditionalProbabilityDistribution {
public:
    CVirtualChildConditionalProbabilityDistribution() = default;
    CVirtualChildConditionalProbabilityDistribution(
        int parentIndex, const CArray<CPtr<const IProbabilityDistribution>>& distributions) :
        parentIndex(parentIndex), distributions(distributions)
    {}

    int GetParentIndex() const { return parentIndex; }
    const CArray<CPtr<const IProbabilityDistribution>>& GetDistributions() const { return distributions; }

    // The likelihood of each parent state, normalized: the posterior of the parent under a uniform prior. A state
    // whose density is 0 gets 0; when every density is 0 every weight is not a number. No distributions, or a null
    // one, is an internal error.
    CFloatVector CreateSoftEvidence(const double* features, int featuresCount) const;

    void Serialize(CArchive& archive);
    void Store(CXMLElement& element) const;
    // Appends to the distributions held already.
    void Load(const CXMLElement& element);

private:
    int parentIndex = -1;
    CArray<CPtr<const IProbabilityDistribution>> distributions;
};

} // namespace Folion
