#include "KernelMachines/KernelFunctionsImpl.h"
#include "KernelMachines/RadialRows.h"
#include "ModelSupport.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

namespace Testing {

namespace {

Lattix::CFloatVector randomVector(std::mt19937& generator, int size)
{
    std::normal_distribution<float> normal(0, 3);
    Lattix::CFloatVector vector(size);
    for (int index = 0; index < size; ++index) {
        vector.SetAt(index, normal(generator));
    }
    return vector;
}

} // namespace

// The rows side by side give each kernel value to the last bit: the plain kernels are the oracle, for counts of rows on
// and off the width of a block.
TEST(RadialRows, GiveWhatEachKernelGivesToTheLastBit)
{
    const CRadialBasisFunction own(0.037);
    const CKernelFunctionLattixProxy proxy(Lattix::CSvmKernel::TKernelType::RBF, 0, 0.037, 0);
    std::mt19937 generator(17);
    for (const int rowsCount :
        {1, 7, CRadialRows::Lanes - 1, CRadialRows::Lanes, CRadialRows::Lanes + 1, 2 * CRadialRows::Lanes + 3}) {
        for (const int columns : {0, 1, 5, 64}) {
            CArray<Lattix::CFloatVector> rows;
            for (int row = 0; row < rowsCount; ++row) {
                rows.Add(randomVector(generator, columns));
            }
            const Lattix::CFloatVector object = randomVector(generator, columns);
            for (const auto& [kernel, precision] :
                {std::pair<const IKernelFunction*, CRadialRows::TPrecision>(&own, CRadialRows::TPrecision::Float),
                    {&proxy, CRadialRows::TPrecision::Double}}) {
                const CRadialRows radialRows(rows, columns, precision, 0.037);
                std::vector<int> visited;
                radialRows.ForEachValue(std::span(object.begin(), object.end()), [&](int row, double value) {
                    visited.push_back(row);
                    EXPECT_EQ(value, kernel->Calculate(object, rows[row]))
                        << rowsCount << " rows of " << columns << ", row " << row;
                });
                EXPECT_EQ(std::ssize(visited), rowsCount);
                EXPECT_TRUE(std::ranges::is_sorted(visited));
            }
        }
    }
}

// The float and the double differences part somewhere: a path that took the wrong one would fail above.
TEST(RadialRows, TakeTheDifferencesInTheKernelsPrecision)
{
    CArray<Lattix::CFloatVector> rows;
    rows.Add(Lattix::CFloatVector{0.1F});
    const float object[] = {1e8F};
    double asFloats = 0;
    double asDoubles = 0;
    CRadialRows(rows, 1, CRadialRows::TPrecision::Float, 1e-16).ForEachValue(object, [&](int, double value) {
        asFloats = value;
    });
    CRadialRows(rows, 1, CRadialRows::TPrecision::Double, 1e-16).ForEachValue(object, [&](int, double value) {
        asDoubles = value;
    });
    EXPECT_NE(asFloats, asDoubles);
}

// The exponential of the fast path is the C library's, also where it underflows, overflows or meets no number.
TEST(RadialRows, TakeTheLibrarysExponential)
{
    const double infinity = std::numeric_limits<double>::infinity();
    for (const double x : {0., -0., -1e-300, -0.1, -0.5, -1., -3.7, -37.25, -700., -708.4, -745.1, -746., -1e300,
             -infinity, 0.3, 709.7, 710., infinity}) {
        EXPECT_EQ(std::bit_cast<std::uint64_t>(CRadialRows::Exponent(x)), std::bit_cast<std::uint64_t>(std::exp(x)))
            << x;
    }
    std::mt19937 generator(5);
    std::uniform_real_distribution<double> arguments(-750, 0);
    for (int trial = 0; trial < 100000; ++trial) {
        const double x = arguments(generator);
        ASSERT_EQ(CRadialRows::Exponent(x), std::exp(x)) << x;
    }
    EXPECT_TRUE(std::isnan(CRadialRows::Exponent(std::numeric_limits<double>::quiet_NaN())));
}

} // namespace Testing
