#include "FloatingPointModes.h"
#include "InstructionSetSupport.h"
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

// A host evaluates in its own floating-point mode: the kernels take their differences in it, and so must the rows,
// made in the default mode or in the host's, wherever they say that they follow the mode. Subnormal floats, zeros of
// both signs, differences whose squares are subnormal or overflow, among ordinary values; a large gamma makes the
// squares of subnormal differences tell.
TEST_P(RadialRows, GiveWhatEachKernelGivesInEveryFloatingPointMode)
{
    const float tiny = std::numeric_limits<float>::denorm_min();
    const float edges[] = {0.F, -0.F, tiny, -tiny, 3 * tiny, std::numeric_limits<float>::min() / 2, 1e-20F, -1e-20F,
        3e-23F, 1e20F, std::numeric_limits<float>::max(), 0.1F};
    std::mt19937 generator(23);
    const auto randomRow = [&](int columns) {
        Lattix::CFloatVector row = randomVector(generator, columns);
        for (int column = 0; column < columns; ++column) {
            if (generator() % 2 == 0) {
                row.SetAt(column, edges[generator() % std::size(edges)]);
            }
        }
        return row;
    };
    const int rowsCount = 2 * CRadialRows::Lanes + 3;
    for (const auto& [gamma, columns] : {std::pair(0.037, 1), {0.037, 5}, {0.037, 64}, {1e88, 1}, {1e88, 3}}) {
        const CRadialBasisFunction own(gamma);
        const CKernelFunctionLattixProxy proxy(Lattix::CSvmKernel::TKernelType::RBF, 0, gamma, 0);
        CArray<Lattix::CFloatVector> rows;
        for (int row = 0; row < rowsCount; ++row) {
            rows.Add(randomRow(columns));
        }
        std::vector<Lattix::CFloatVector> objects;
        for (int object = 0; object < 20; ++object) {
            objects.push_back(randomRow(columns));
        }
        for (const auto& [kernel, precision] :
            {std::pair<const IKernelFunction*, CRadialRows::TPrecision>(&own, CRadialRows::TPrecision::Float),
                {&proxy, CRadialRows::TPrecision::Double}}) {
            const CRadialRows madeInDefaultMode(rows, columns, precision, gamma);
            ForEachFloatingPointMode([&](const CFloatingPointMode& mode) {
                const CRadialRows madeInMode(rows, columns, precision, gamma);
                int mismatches = 0;
                for (const Lattix::CFloatVector& object : objects) {
                    for (const CRadialRows* radialRows : {&madeInDefaultMode, &madeInMode}) {
                        // Where they do not, the machine takes the kernels.
                        if (!radialRows->FollowsTheMode()) {
                            EXPECT_TRUE(
                                precision == CRadialRows::TPrecision::Double && (mode.Flags & DenormalsAreZero) != 0)
                                << mode.Name;
                            continue;
                        }
                        radialRows->ForEachValue(std::span(object.begin(), object.end()), [&](int row, double value) {
                            mismatches += static_cast<int>(std::bit_cast<std::uint64_t>(value)
                                != std::bit_cast<std::uint64_t>(kernel->Calculate(object, rows[row])));
                        });
                    }
                }
                EXPECT_EQ(mismatches, 0) << (precision == CRadialRows::TPrecision::Float ? "floats" : "doubles")
                                         << ", gamma " << gamma << ", " << columns << " columns, " << mode.Name;
            });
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
