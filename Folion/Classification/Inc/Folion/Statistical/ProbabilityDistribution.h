#pragma once

#include <Folion/Core/XmlSerializable.h>

namespace Folion {

// A probability density over points of a fixed dimension. Distributions are shared, read-only once loaded, through
// CPtr<const IProbabilityDistribution>; a point whose size is not the dimension is an internal error. A distribution
// belongs to one thread: a mixture fills caches on its first evaluation.
//
// In XML a distribution is the element that names its class in "ExternalName" (Store and Load); in an archive it is a
// polymorphic object, where a null member is the null object and an object of another interface ERR_BAD_ARCHIVE.
struct BSL_EXPORT IProbabilityDistribution : IXmlSerializable<IProbabilityDistribution> {
    // The natural logarithm of the density at the point.
    virtual double CalcLogProbability(const float* point, int size) const = 0;
    virtual double CalcLogProbability(const double* point, int size) const = 0;
    virtual int GetDimension() const = 0;

    void Serialize(CArchive& archive) override = 0;
};

} // namespace Folion
