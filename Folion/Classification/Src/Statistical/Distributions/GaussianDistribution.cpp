/*
 * Computes the logarithm of a multivariate normal density from a stored mean, inverse covariance
 * and normalizing factor. Both ways of loading fill the three members and then call findFault,
 * whose shape checks let calc index rows and columns by the size of the mean alone. calc serves
 * the float and the double overload and changes no state.
 */
#include "DistributionForms.h"
#include "GaussianDistribution.h"

#include <cmath>

namespace Folion {

namespace {

const auto registration = RegisterClass<CGaussianDistribution>(L"Folion.GaussianDistribution");

constexpr int CurrentVersion = 0;

} // namespace

CFault CGaussianDistribution::findFault() const
{
    if (mean.IsEmpty()) {
        return "the Mean is empty";
    }
    if (inverseCovariation.RowsCount() != mean.Size() || !inverseCovariation.IsSquare()) {
        return Format("the InverseCovariation is {} x {} for a Mean of {}",
            {inverseCovariation.RowsCount(), inverseCovariation.ColsCount(), mean.Size()});
    }
    // calc takes the logarithm of this factor, so 0 and negative values must not pass; the
    // negation refuses NaN as well.
    if (!(normalization > 0)) {
        return Format("the Normalization {} is not above 0", {normalization});
    }
    return {};
}

template<class T>
double CGaussianDistribution::calc(const T* point, int size) const
{
    const int dimension = mean.Size();
    Require(size == dimension, "a point of {} coordinates meets a Gaussian of {}", size, dimension);
    double sum = 0;
    // The quadratic form runs over all pairs of coordinates, so the cost grows with the square of
    // the dimension. Differences of 1 and 2 with the rows (2, 0.5) and (0.5, 1) add 2 + 1 + 1 + 4
    // = 8, which lowers the log-density by 4.
    for (int i = 0; i < dimension; ++i) {
        const double difference = static_cast<double>(point[i]) - mean[i];
        const double* row = inverseCovariation[i];
        for (int j = 0; j < dimension; ++j) {
            sum += difference * row[j] * (static_cast<double>(point[j]) - mean[j]);
        }
    }
    return std::log(normalization) - 0.5 * sum;
}

void CGaussianDistribution::Serialize(CArchive& archive)
{
    archive.SerializeVersion(CurrentVersion);
    archive.Serialize(mean, inverseCovariation, normalization);
    CheckValid(archive, findFault());
}

void CGaussianDistribution::DoStore(CXMLElement& element) const
{
    AppendVector(element, L"Mean", mean);
    AppendMatrix(element, L"InverseCovariation", inverseCovariation);
    AppendNumber(element, L"Normalization", normalization);
}

void CGaussianDistribution::DoLoad(const CXMLElement& element)
{
    mean = RequireVector(element, L"Mean");
    inverseCovariation = RequireMatrix(element, L"InverseCovariation");
    normalization = RequireNumber(element, L"Normalization");
    CheckValidXml(findFault());
}

} // namespace Folion
