/*
 * Joins several distributions into one over their coordinates laid end to end, whose
 * log-probability is the sum of theirs. The order of the factors decides which coordinates each
 * one reads, so storing and loading have to keep it.
 */
#include "DistributionForms.h"
#include "ProductOfDistributions.h"

namespace Folion {

namespace {

const auto registration = RegisterClass<CProductOfDistributions>(L"Folion.ProductOfDistributions");

constexpr int CurrentVersion = 0;

} // namespace

int CProductOfDistributions::GetDimension() const
{
    int dimension = 0;
    for (const auto& factor : factors) {
        dimension += factor->GetDimension();
    }
    return dimension;
}

template<class T>
double CProductOfDistributions::calc(const T* point, int size) const
{
    const int dimension = GetDimension();
    // The loop below advances by the factors' dimensions and never looks at size, so this check
    // keeps it within the point.
    Require(size == dimension, "a point of {} coordinates meets a product of dimension {}", size, dimension);
    double sum = 0;
    int offset = 0;
    for (const auto& factor : factors) {
        const int factorDimension = factor->GetDimension();
        // With factors of dimensions 2 and 3, the second reads coordinates 2 to 4. Without factors
        // the sum stays 0, which is probability 1.
        sum += factor->CalcLogProbability(point + offset, factorDimension);
        offset += factorDimension;
    }
    return sum;
}

void CProductOfDistributions::Serialize(CArchive& archive)
{
    archive.SerializeVersion(CurrentVersion);
    archive.Serialize(factors);
}

void CProductOfDistributions::DoStore(CXMLElement& element) const
{
    for (const auto& factor : factors) {
        AppendDistribution(element, L"Factor", factor);
    }
}

void CProductOfDistributions::DoLoad(const CXMLElement& element)
{
    // Loading replaces earlier factors. Each child element is taken as a factor, whatever its
    // name.
    factors.DeleteAll();
    for (const CXMLElement& child : element.Children()) {
        factors.Add(IProbabilityDistribution::Load(child));
    }
}

} // namespace Folion
