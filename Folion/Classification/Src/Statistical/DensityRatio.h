#pragma once

#include <Folion/Core/ObjectFeatures.h>
#include <Folion/Statistical/ProbabilityDistribution.h>

#include <cmath>
#include <limits>

// What the classifiers that compare densities share.
namespace Folion {

// The density at the object's values, which must be doubles. A log-density below -700 counts as 0.
inline double DensityAt(const IProbabilityDistribution& distribution, const CObjectFeatures& features)
{
    const std::span<const double> values = ValuesAs<double>(*features.GetFeaturesValues());
    const double logDensity = distribution.CalcLogProbability(values.data(), static_cast<int>(values.size()));
    return -700 > logDensity ? 0 : std::exp(logDensity);
}

// True for 0 and for an infinite sum, which leave no ratio to take.
inline bool IsNoSum(double sum)
{
    return std::max(std::abs(sum), 0.0) * std::numeric_limits<double>::epsilon() >= std::abs(sum - 0);
}

} // namespace Folion
