#pragma once

#include "FeaturesFilter.h"
#include "MathematicalExpressionParser.h"

namespace Folion {

// One output feature, computed by a formula over the input features and named by the formula's text. The formula is
// parsed at its first evaluation, and its variables are bound to the positions of the features of the set met.
class CAnalyticalFunction {
public:
    CAnalyticalFunction() = default;
    explicit CAnalyticalFunction(const CUnicodeString& formula) : formula(formula) {}

    const CUnicodeString& GetFormula() const { return formula; }
    // A formula that does not parse, or that names a feature the set lacks, is an internal error.
    double Evaluate(const CFeaturesSet& set, std::span<const double> values) const;

    // The version 0, then the formula.
    void Serialize(CArchive& archive);

private:
    CUnicodeString formula;
    mutable std::unique_ptr<CTerms> parsedTerms;
    mutable CArray<CVariable*> variables;
    mutable std::unique_ptr<CFeaturesSet> boundSet;

    void prepare(const CFeaturesSet& set) const;
};

// The filter that computes new features by formulas, one per output feature.
class CAnalyticalMapping : public IFeaturesFilter {
public:
    // Values that are not doubles, or whose count is not the set's, are internal errors.
    CObjectFeatures Filter(const CObjectFeatures& features) const override;
    // The formulas, whatever the input.
    CFeaturesSet GetFilteredFeaturesSet(const CFeaturesSet& input) const override;

    void Serialize(CArchive& archive) override;

protected:
    void DoStore(CXMLElement& element) const override;
    void DoLoad(const CXMLElement& element) override;

private:
    CPointerArray<CAnalyticalFunction> functions;
    mutable std::unique_ptr<CFeaturesSet> outputSet;
};

} // namespace Folion
