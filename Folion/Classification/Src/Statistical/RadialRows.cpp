#include "RadialRows.h"

#include <algorithm>

namespace Folion {

CRadialRows::CRadialRows(const Bsl::CArray<Lattix::CFloatVector>& rows, int columns, TPrecision precision) :
    values((rows.Size() + Lanes - 1) / Lanes * Lanes * columns),
    rowsCount(rows.Size()),
    columnsCount(columns),
    precision(precision)
{
    for (int row = 0; row < rows.Size(); ++row) {
        float* blockStart = values.data() + row / Lanes * Lanes * columns;
        for (int column = 0; column < columns; ++column) {
            blockStart[column * Lanes + row % Lanes] = rows[row][column];
        }
    }
}

// g++ compiles the sums for each instruction set and chooses one when the module loads; clang 14 cannot clone a member
// function and builds the baseline alone. No set brings in a fused multiply-add and the lanes never meet, so every one
// gives the same bits.
#if defined(__clang__)
#define FOLION_FOR_EACH_INSTRUCTION_SET
#else
#define FOLION_FOR_EACH_INSTRUCTION_SET __attribute__((target_clones("avx512f", "avx2", "default")))
#endif

FOLION_FOR_EACH_INSTRUCTION_SET void CRadialRows::calcBlock(
    std::span<const float> object, int block, double* distances) const
{
    const float* value = values.data() + block * Lanes * columnsCount;
    double sums[Lanes] = {};
    if (precision == TPrecision::Float) {
        for (int column = 0; column < columnsCount; ++column, value += Lanes) {
            for (int lane = 0; lane < Lanes; ++lane) {
                const float difference = object[column] - value[lane];
                sums[lane] += static_cast<double>(difference * difference);
            }
        }
    } else {
        for (int column = 0; column < columnsCount; ++column, value += Lanes) {
            for (int lane = 0; lane < Lanes; ++lane) {
                const double difference = static_cast<double>(object[column]) - value[lane];
                sums[lane] += difference * difference;
            }
        }
    }
    std::copy(sums, sums + Lanes, distances);
}

} // namespace Folion
