/*
 * Builds distributions for the tests from XML or archive bytes, spells a Gaussian in both stored
 * forms, and evaluates the logarithm of a density at a point in double precision.
 */
#pragma once

#include "ModelSupport.h"

#include <Folion/Statistical/ProbabilityDistribution.h>

namespace Testing {

inline CPtr<const IProbabilityDistribution> DistributionFromXml(const std::string& text)
{
    return IProbabilityDistribution::Load(CXmlText(text).Root());
}

inline CPtr<const IProbabilityDistribution> DistributionFromBytes(const std::string& bytes)
{
    return FromBytes<CPtr<const IProbabilityDistribution>>(bytes);
}

// The archive form of a one-dimensional Gaussian with mean m, inverse variance a and factor n.
inline CBytes GaussianBytes(double m, double a, double n)
{
    return CBytes().NewClass("Folion.GaussianDistribution").Small(0).Doubles({m}).Int(1).Int(1).Doubles({a}).Double(n);
}

// `rows` takes complete Row elements, one per matrix row, while the other arguments are attribute
// text. Numbers within one attribute are separated by tabs, as in "1\t0".
inline std::string GaussianXml(const std::string& mean, const std::string& rows, const std::string& normalization)
{
    return "<D ExternalName=\"Folion.GaussianDistribution\"><Mean Value=\"" + mean + "\"/><InverseCovariation>" + rows
        + "</InverseCovariation><Normalization Value=\"" + normalization + "\"/></D>";
}

inline double LogProbability(const IProbabilityDistribution& distribution, const std::vector<double>& point)
{
    return distribution.CalcLogProbability(point.data(), static_cast<int>(point.size()));
}

} // namespace Testing
