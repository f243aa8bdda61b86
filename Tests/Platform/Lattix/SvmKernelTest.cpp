/*
 * Checks the SVM kernel formulas and the weighted cluster distance against values worked out by
 * hand, and that mismatched sizes and unknown kinds are refused.
 */
#include "TestSupport.h"

#include <Lattix/ClusterCentre.h>
#include <Lattix/SvmKernel.h>

#include <cmath>

namespace Testing {

using namespace Lattix;
using TKernelType = CSvmKernel::TKernelType;

TEST(SvmKernel, GivesEachFormula)
{
    // a·b = -3.5 and |a-b|² = 18.25.
    const CFloatVector a{1, 2, -1};
    const CFloatVector b{0.5, -1, 2};
    // The parameters after the type are degree, gamma and the added constant. Poly gives (0.5 *
    // -3.5 + 1)^3 = (-0.75)^3, and 1 for degree 0. RBF gives exp(-0.1 * 18.25), Sigmoid tanh(0.2 *
    // -3.5 + 0.3). Linear must ignore its three sevens.
    const std::pair<CSvmKernel, double> cases[] = {{{TKernelType::Linear, 7, 7, 7}, -3.5},
        {{TKernelType::Poly, 3, 0.5, 1}, -0.421875}, {{TKernelType::Poly, 0, 0.5, 1}, 1},
        {{TKernelType::RBF, 0, 0.1, 0}, std::exp(-1.825)}, {{TKernelType::Sigmoid, 0, 0.2, 0.3}, std::tanh(-0.4)}};
    for (const auto& [kernel, expected] : cases) {
        EXPECT_DOUBLE_EQ(kernel.Calculate(a, b), expected) << static_cast<int>(kernel.Type());
    }
    // Empty vectors are at distance 0, and exp(0) is 1.
    EXPECT_EQ(CSvmKernel(TKernelType::RBF, 0, 1, 0).Calculate(CFloatVector(0), CFloatVector(0)), 1);
    // The products of floats are exact in doubles, where floats would round them.
    const float tenth = 0.1F;
    EXPECT_EQ(CSvmKernel(TKernelType::Linear, 0, 0, 0).Calculate({tenth}, {tenth}), static_cast<double>(tenth) * tenth);

    EXPECT_INTERNAL_ERROR(CSvmKernel(TKernelType::Linear, 0, 0, 0).Calculate(a, CFloatVector{1, 2}));
    // A kernel made by default has no usable formula until it is given one.
    EXPECT_INTERNAL_ERROR(CSvmKernel().Calculate(a, b));
    EXPECT_INTERNAL_ERROR(CSvmKernel(static_cast<TKernelType>(5), 0, 0, 0).Calculate(a, b));
}

TEST(ClusterCentre, WeighsEachSquareByItsDispersion)
{
    const CClusterCenter center(CFloatVector{1, 2}, CFloatVector{0.5, 4});
    // Each square is divided by its dispersion: 1 / 0.5 + 4 / 4 = 3.
    EXPECT_EQ(CalcDistance(center, CFloatVector{2, 0}, TDistanceFunc::WeightedSquares), 3);
    EXPECT_EQ(CalcDistance(center, CFloatVector{1, 2}, TDistanceFunc::WeightedSquares), 0);
    EXPECT_EQ(center.Norm, 0);
    EXPECT_EQ(center.Weight, 1);

    EXPECT_INTERNAL_ERROR(CalcDistance(center, CFloatVector{1}, TDistanceFunc::WeightedSquares));
    // The center's own two vectors must agree in size as well.
    EXPECT_INTERNAL_ERROR(CalcDistance(
        CClusterCenter(CFloatVector{1, 2}, CFloatVector{1}), CFloatVector{1, 2}, TDistanceFunc::WeightedSquares));
    EXPECT_INTERNAL_ERROR(CalcDistance(center, CFloatVector{2, 0}, static_cast<TDistanceFunc>(0)));
}

} // namespace Testing
