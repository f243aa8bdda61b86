/*
 * Computes the log-density of a normal distribution with independent coordinates, so that one
 * inverse dispersion per coordinate takes the place of a full matrix. The constructor derives the
 * inverses and the logarithm of the normalizing factor from a cluster centre, while loading takes
 * both as stored and then runs findFault. With these at hand, calc needs one pass over the
 * coordinates and no logarithm.
 */
#include "DistributionForms.h"
#include "NaiveGaussianDistribution.h"

#include <cmath>

namespace Folion {

namespace {

const auto registration = RegisterClass<CNaiveGaussianDistribution>(L"Folion.NaiveGaussianDistributionClass");

constexpr int CurrentVersion = 0;

// Spelled so in every stored model.
constexpr std::wstring_view DispersionsName = L"InvertedDisperions";

} // namespace

CNaiveGaussianDistribution::CNaiveGaussianDistribution(const Lattix::CClusterCenter& center) :
    mean(center.Mean.Size(), center.Mean.GetPtr())
{
    const Lattix::CFloatVector& dispersions = center.Disp;
    const int dimension = dispersions.Size();
    Require(dimension == mean.Size(), "a cluster centre has {} dispersions for a mean of {}", dimension, mean.Size());
    invertedDispersions = CFloatVector(dimension);
    double* inverted = invertedDispersions.CopyOnWrite();
    // Starts at -ln(2 pi) / 2 for each coordinate, and the loop takes off half the logarithm of
    // each dispersion. Dispersions of 1 and 4 give -1.838 - 0.693 = -2.531.
    logNormalization = dimension * (std::log(6.283185307179586) * -0.5);
    for (int i = 0; i < dimension; ++i) {
        const float dispersion = dispersions[i];
        inverted[i] = 1.0 / dispersion;
        // The logarithm and the inverse both need a dispersion above 0; NaN fails this test as
        // well.
        Require(dispersion > 0, "the dispersion {} of the coordinate {} is not above 0", dispersion, i);
        // The logarithm of a float is taken in single precision and only then widened, so
        // computing it in double would change the last digits of the result.
        logNormalization -= 0.5 * static_cast<double>(std::log(dispersion));
    }
}

CFault CNaiveGaussianDistribution::findFault() const
{
    if (mean.IsEmpty()) {
        return "the Mean is empty";
    }
    // calc walks both vectors by the size of the mean, so a shorter second one would be read past
    // its end.
    if (invertedDispersions.Size() != mean.Size()) {
        return Format("there are {} InvertedDispersions for a Mean of {}", {invertedDispersions.Size(), mean.Size()});
    }
    return {};
}

template<class T>
double CNaiveGaussianDistribution::calc(const T* point, int size) const
{
    const int dimension = mean.Size();
    Require(size == dimension, "a point of {} coordinates meets a naive Gaussian of {}", size, dimension);
    const double* means = mean.GetPtr();
    const double* inverted = invertedDispersions.GetPtr();
    double sum = 0;
    // With inverses of 1 and 0.25, differences of 1 and 2 add 1 + 1 = 2, which lowers the
    // log-density by 1.
    for (int i = 0; i < dimension; ++i) {
        const double difference = static_cast<double>(point[i]) - means[i];
        sum += difference * difference * inverted[i];
    }
    return logNormalization - 0.5 * sum;
}

void CNaiveGaussianDistribution::Serialize(CArchive& archive)
{
    archive.SerializeVersion(CurrentVersion);
    archive.Serialize(mean, invertedDispersions, logNormalization);
    CheckValid(archive, findFault());
}

void CNaiveGaussianDistribution::DoStore(CXMLElement& element) const
{
    AppendVector(element, L"Mean", mean);
    AppendVector(element, DispersionsName, invertedDispersions);
    AppendNumber(element, L"LogNormalization", logNormalization);
}

void CNaiveGaussianDistribution::DoLoad(const CXMLElement& element)
{
    mean = RequireVector(element, L"Mean");
    invertedDispersions = RequireVector(element, DispersionsName);
    // Read and not recomputed, so a stored form with changed dispersions needs a matching
    // LogNormalization.
    logNormalization = RequireNumber(element, L"LogNormalization");
    CheckValidXml(findFault());
}

} // namespace Folion
