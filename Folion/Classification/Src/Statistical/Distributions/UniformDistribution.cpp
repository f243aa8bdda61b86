/*
 * Answers every score with the logarithm of one stored density and never looks at the point. One
 * test, findFault, guards scoring, the dimension and both loads; only the way of raising the error
 * differs.
 */
#include "UniformDistribution.h"

#include <cmath>

namespace Folion {

namespace {

const auto registration = RegisterClass<CUniformDistribution>(L"Folion.UniformDistribution");

constexpr int CurrentVersion = 0;

} // namespace

CUniformDistribution::CUniformDistribution(int dimension, double threshold) : dimension(dimension), threshold(threshold)
{
    Require(dimension >= 1 && threshold > 0,
        {"UniformDistribution", 65, "a uniform distribution of dimension {} cannot have the density {}"}, dimension,
        threshold);
}

CFault CUniformDistribution::findFault() const
{
    // The negated comparison also refuses a NaN, which "threshold <= 0" would let through.
    if (dimension <= 0 || !(threshold > 0)) {
        return Format("the Dimension {} or the Threshold {} is not above 0", {dimension, threshold});
    }
    return {};
}

double CUniformDistribution::calc() const
{
    RequireValid(findFault());
    // A density is not a probability and may exceed 1: 0.5 gives about -0.69, and 4 gives about
    // 1.39.
    return std::log(threshold);
}

int CUniformDistribution::GetDimension() const
{
    RequireValid(findFault());
    return dimension;
}

void CUniformDistribution::Serialize(CArchive& archive)
{
    archive.SerializeVersion(CurrentVersion);
    archive.Serialize(dimension, threshold);
    CheckValid(archive, findFault());
}

void CUniformDistribution::DoStore(CXMLElement& element) const
{
    SetAttributeValue(element, L"Dimension", dimension);
    SetAttributeValue(element, L"Threshold", threshold);
}

void CUniformDistribution::DoLoad(const CXMLElement& element)
{
    dimension = RequireAttribute<int>(element, L"Dimension");
    threshold = RequireAttribute<double>(element, L"Threshold");
    // The fields are already overwritten here, so a refused element leaves values that calc and
    // GetDimension refuse too.
    CheckValidXml(findFault());
}

} // namespace Folion
