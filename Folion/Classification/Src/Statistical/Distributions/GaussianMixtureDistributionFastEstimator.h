#pragma once

#include <Folion/Core/FloatMatrix.h>
#include <Lattix/MathEngine.h>

#include <memory>

namespace Folion {

class CMixtureDistribution;

// The log-density of a mixture of full Gaussians in a fixed number of math-engine calls, in single precision. The
// model lives in engine buffers; each evaluation overwrites the work areas, so an evaluator belongs to one thread.
// It keeps the engine that holds its buffers for its whole life.
class CGaussianMixtureDistributionFastEstimator {
public:
    // Null when a component is not a CGaussianDistribution.
    static std::unique_ptr<CGaussianMixtureDistributionFastEstimator> Create(const CMixtureDistribution& mixture);

    // Component k is the mean k, the inverse covariation k and the constant ln Normalization + ln Weight. Arrays of
    // different lengths, an empty mean and shapes that differ from the first mean's are internal errors.
    CGaussianMixtureDistributionFastEstimator(const CArray<CFloatVector>& means,
        const CArray<CFloatMatrix>& inverseCovariations, const CArray<double>& constants);

    double CalcLogProbability(const double* point, int size) const;

private:
    Lattix::IMathEngine& engine;
    const int componentsCount;
    const int dimension;
    const Lattix::CFloatBuffer means;
    const Lattix::CFloatBuffer differences;
    const Lattix::CFloatBuffer inverseCovariations;
    const Lattix::CFloatBuffer products;
    const Lattix::CFloatBuffer quadraticForms;
    const Lattix::CFloatBuffer constants;
    const Lattix::CFloatBuffer logTerms;
};

} // namespace Folion
