/*
 * Scores a point by cutting it into consecutive blocks, one for each factor, and adding the
 * log-probabilities the factors return. The order of the factors decides which coordinates each
 * one sees, so both stored forms keep that order.
 */
#include "DistributionForms.h"
#include "ProductOfDistributions.h"

#include <climits>
#include <cstdint>

namespace Folion {

namespace {

const auto registration = RegisterClass<CProductOfDistributions>(L"Folion.ProductOfDistributions");

constexpr int CurrentVersion = 0;

} // namespace

int CProductOfDistributions::GetDimension() const
{
    // Factors of huge dimensions may come from a damaged file; their sum must not overflow.
    std::int64_t dimension = 0;
    for (const auto& factor : factors) {
        dimension += factor->GetDimension();
        // Tested after each factor, so the 64-bit sum itself never comes near overflowing.
        Require(dimension <= INT_MAX, "the factors' dimensions add up to {}, beyond any point", dimension);
    }
    return static_cast<int>(dimension);
}

template<class T>
double CProductOfDistributions::calc(const T* point, int size) const
{
    const int dimension = GetDimension();
    // This keeps every block below inside the caller's array.
    Require(size == dimension, "a point of {} coordinates meets a product of dimension {}", size, dimension);
    double sum = 0;
    int offset = 0;
    for (const auto& factor : factors) {
        const int factorDimension = factor->GetDimension();
        // With factors of dimensions 2 and 3, the first reads coordinates 0 and 1 and the second
        // starts at coordinate 2.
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
    // Loading replaces the factors instead of adding to them.
    factors.DeleteAll();
    for (const CXMLElement& child : element.Children()) {
        factors.Add(IProbabilityDistribution::Load(child));
    }
}

} // namespace Folion
