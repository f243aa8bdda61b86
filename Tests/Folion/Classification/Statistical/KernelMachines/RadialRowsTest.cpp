#include "InstructionSetSupport.h"
#include "KernelMachines/KernelFunctionsImpl.h"
#include "KernelMachines/RadialRows.h"
#include "ModelSupport.h"

#include <cmath>
#include <cstdint>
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

class RadialRows : public CInstructionSetTest {};

INSTANTIATE_TEST_SUITE_P(, RadialRows, testing::ValuesIn(RunnableInstructionSets()), InstructionSetTestName);

} // namespace

// The rows side by side give each kernel value to the last bit: the plain kernels are the oracle, for counts of rows on
// and off the width of a block.
TEST_P(RadialRows, GiveWhatEachKernelGivesToTheLastBit)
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
TEST_P(RadialRows, TakeTheDifferencesInTheKernelsPrecision)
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

} // namespace Testing
