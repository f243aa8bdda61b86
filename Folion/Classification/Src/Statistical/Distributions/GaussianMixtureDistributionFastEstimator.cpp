/*
 * Evaluates the log-density of a mixture of full Gaussians by handing all components to the math
 * engine in batches. Create gathers the parameters, or gives up with null at the first component
 * of another kind, and the constructor checks them and copies them into engine buffers laid out
 * component after component. CalcLogProbability then takes a point through differences, products,
 * quadratic forms and log-terms to a single value. Those work buffers are allocated once and
 * overwritten by each call, so calls on one object must not overlap.
 */
#include "GaussianDistribution.h"
#include "GaussianMixtureDistributionFastEstimator.h"
#include "MixtureDistribution.h"

#include <Folion/Core/MathEngineOwner.h>

#include <cmath>
#include <vector>

namespace Folion {

namespace {

// Called from the initializer list, so that mismatched arrays are caught before a buffer is sized
// from the count.
int checkedCount(
    const CArray<CFloatVector>& means, const CArray<CFloatMatrix>& matrices, const CArray<double>& constants)
{
    Require(!means.IsEmpty(), "a Gaussian mixture needs a component");
    Require(matrices.Size() == means.Size() && constants.Size() == means.Size(),
        "{} means meet {} matrices and {} constants", means.Size(), matrices.Size(), constants.Size());
    return means.Size();
}

// The first mean sets the dimension; the constructor's body holds the other means and the matrices
// to it.
int checkedDimension(const CArray<CFloatVector>& means)
{
    Require(!means.IsEmpty() && !means[0].IsEmpty(), "the first mean of a Gaussian mixture is empty");
    return means[0].Size();
}

} // namespace

std::unique_ptr<CGaussianMixtureDistributionFastEstimator> CGaussianMixtureDistributionFastEstimator::Create(
    const CMixtureDistribution& mixture)
{
    const auto& components = mixture.GetComponents();
    CArray<CFloatVector> means;
    CArray<CFloatMatrix> matrices;
    CArray<double> constants;
    for (const auto& component : components) {
        const auto* gaussian = dynamic_cast<const CGaussianDistribution*>(component.Distribution.Ptr());
        if (gaussian == nullptr) {
            return nullptr;
        }
        means.Add(gaussian->GetMean());
        matrices.Add(gaussian->GetInverseCovariation());
        // The part of the log-term that does not depend on the point: a normalization of 0.5 and a
        // weight of 0.4 give ln 0.2, about -1.609. A weight of 0 gives minus infinity.
        constants.Add(std::log(gaussian->GetNormalization()) + std::log(component.Weight));
    }
    // The mixture keeps the evaluator after this call, so it is made under the default memory
    // manager; the arrays above end with the call and need no such care.
    const CMemoryManagerSwitcher defaultMemory(nullptr);
    return std::make_unique<CGaussianMixtureDistributionFastEstimator>(means, matrices, constants);
}

// In the body, the plain names means, inverseCovariations and constants are the parameters; the
// buffers of the same names need this->. The class must go on declaring the count and the
// dimension before the buffers, because members are initialized in declaration order and the
// buffer sizes use both.
CGaussianMixtureDistributionFastEstimator::CGaussianMixtureDistributionFastEstimator(const CArray<CFloatVector>& means,
    const CArray<CFloatMatrix>& inverseCovariations, const CArray<double>& constants) :
    engine(CMathEngineOwner::GetMathEngine()),
    componentsCount(checkedCount(means, inverseCovariations, constants)),
    dimension(checkedDimension(means)),
    means(engine, static_cast<std::size_t>(componentsCount) * dimension),
    differences(engine, static_cast<std::size_t>(componentsCount) * dimension),
    inverseCovariations(engine, static_cast<std::size_t>(componentsCount) * dimension * dimension),
    products(engine, static_cast<std::size_t>(componentsCount) * dimension),
    quadraticForms(engine, componentsCount),
    constants(engine, componentsCount),
    logTerms(engine, componentsCount)
{
    std::vector<float> hostMeans;
    std::vector<float> hostMatrices;
    std::vector<float> hostConstants;
    for (int k = 0; k < componentsCount; ++k) {
        const CFloatVector& mean = means[k];
        const CFloatMatrix& matrix = inverseCovariations[k];
        Require(mean.Size() == dimension, "the mean {} has {} elements, not {}", k, mean.Size(), dimension);
        Require(matrix.RowsCount() == dimension && matrix.ColsCount() == dimension,
            "the inverse covariation {} is {} x {}, not {} x {}", k, matrix.RowsCount(), matrix.ColsCount(), dimension,
            dimension);
        // Parameters narrow from double to float here and in the two inserts below, so the results
        // have single precision.
        hostConstants.push_back(static_cast<float>(constants[k]));
        hostMeans.insert(hostMeans.end(), mean.begin(), mean.end());
        hostMatrices.insert(hostMatrices.end(), matrix.GetPtr(), matrix.GetPtr() + matrix.Size());
    }
    engine.CopyFromHost(this->means.Handle(), hostMeans);
    engine.CopyFromHost(this->inverseCovariations.Handle(), hostMatrices);
    engine.CopyFromHost(this->constants.Handle(), hostConstants);
}

double CGaussianMixtureDistributionFastEstimator::CalcLogProbability(const double* point, int size) const
{
    Require(size == dimension, "a point of {} coordinates meets Gaussians of {}", size, dimension);
    const Lattix::CFloatStackBuffer x(engine, dimension);
    for (int i = 0; i < dimension; ++i) {
        const float coordinate = static_cast<float>(point[i]);
        engine.CopyFromHost(x.Handle() + i, {&coordinate, 1});
    }
    // Each component gets its own slice of the differences: with a dimension of 3, component 2
    // starts at element 6.
    for (int k = 0; k < componentsCount; ++k) {
        const std::ptrdiff_t offset = static_cast<std::ptrdiff_t>(k) * dimension;
        engine.VectorSub(x.Handle(), means.Handle() + offset, differences.Handle() + offset, dimension);
    }
    const int slicesSize = componentsCount * dimension;
    // Multiplies each component's matrix by its column of differences. The next call takes each
    // product as a row and multiplies it by the same differences, which leaves one number per
    // component.
    engine.MultiplyMatrixByMatrix(componentsCount, inverseCovariations.Handle(), dimension, dimension,
        differences.Handle(), 1, products.Handle(), slicesSize);
    engine.MultiplyMatrixByMatrix(componentsCount, products.Handle(), 1, dimension, differences.Handle(), 1,
        quadraticForms.Handle(), componentsCount);

    const Lattix::CFloatStackBuffer minusHalf(engine, 1);
    engine.VectorFill(minusHalf.Handle(), -0.5F, 1);
    engine.VectorMultiplyAndAdd(
        constants.Handle(), quadraticForms.Handle(), logTerms.Handle(), componentsCount, minusHalf.Handle());

    const Lattix::CFloatStackBuffer result(engine, 1);
    // Adds the components' densities while staying in logarithms, because a term such as e^-200
    // would be 0 in single precision. Two terms of -1 give -1 + ln 2, about -0.307.
    engine.MatrixLogSumExpByRows(logTerms.Handle(), 1, componentsCount, result.Handle(), 1);
    float value = 0;
    engine.CopyToHost({&value, 1}, result.Handle());
    return value;
}

} // namespace Folion
