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

// Compiled for each instruction set and chosen when the module loads. No set brings in a fused multiply-add, and
// the lanes never meet, so every one gives the same bits. The thread sanitizer cannot run the choosing code, which
// the loader calls before the sanitizer has started, so its builds take the default alone; so do clang's, whose
// version 14 leaves the callers in other files without the function.
#if defined(__SANITIZE_THREAD__) || defined(__clang__)
#define FOLION_INSTRUCTION_SET_CLONES
#else
#define FOLION_INSTRUCTION_SET_CLONES __attribute__((target_clones("avx512f", "avx2", "default")))
#endif

FOLION_INSTRUCTION_SET_CLONES void CRadialRows::calcBlock(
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
