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
    Require(size == GetDimension(), "a point of {} coordinates meets a product of dimension {}", size, GetDimension());
    double sum = 0;
    int offset = 0;
    for (const auto& factor : factors) {
        const int dimension = factor->GetDimension();
        sum += factor->CalcLogProbability(point + offset, dimension);
        offset += dimension;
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
    factors.DeleteAll();
    for (const CXMLElement& child : element.Children()) {
        factors.Add(IProbabilityDistribution::Load(child));
    }
}

} // namespace Folion
