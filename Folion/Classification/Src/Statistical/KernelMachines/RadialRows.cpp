#include "RadialRows.h"

#include <algorithm>
#include <cmath>

// glibc's exp is a wrapper that calls the computing function and then sets errno on overflow and underflow; the
// computing function, chosen for the processor like the wrapper's, is also exported under an older name. It gives the
// same bits in a quarter less time, and nothing here reads errno.
#if defined(__GLIBC__) && defined(__x86_64__)
#define FOLION_HAS_LIBRARY_EXP_CORE
extern "C" double FolionLibraryExpCore(double);
__asm__(".symver FolionLibraryExpCore,__exp_finite@GLIBC_2.15");
#endif

namespace Folion {

namespace {

template<class T>
std::vector<T> layOut(const Bsl::CArray<Lattix::CFloatVector>& rows, int columns)
{
    const int lanes = CRadialRows::Lanes;
    std::vector<T> values(static_cast<std::size_t>((rows.Size() + lanes - 1) / lanes) * lanes * columns);
    for (int row = 0; row < rows.Size(); ++row) {
        T* blockStart = values.data() + static_cast<std::size_t>(row / lanes) * lanes * columns;
        for (int column = 0; column < columns; ++column) {
            blockStart[column * lanes + row % lanes] = rows[row][column];
        }
    }
    return values;
}

} // namespace

CRadialRows::CRadialRows(
    const Bsl::CArray<Lattix::CFloatVector>& rows, int columns, TPrecision precision, double gamma) :
    rowsCount(rows.Size()), columnsCount(columns), precision(precision), gamma(gamma)
{
    if (precision == TPrecision::Float) {
        floatValues = layOut<float>(rows, columns);
    } else {
        doubleValues = layOut<double>(rows, columns);
    }
}

double CRadialRows::Exponent(double x)
{
#ifdef FOLION_HAS_LIBRARY_EXP_CORE
    return FolionLibraryExpCore(x);
#else
    return std::exp(x);
#endif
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
    const std::size_t blockStart = static_cast<std::size_t>(block) * Lanes * columnsCount;
    double sums[Lanes] = {};
    if (precision == TPrecision::Float) {
        const float* value = floatValues.data() + blockStart;
        for (int column = 0; column < columnsCount; ++column, value += Lanes) {
            for (int lane = 0; lane < Lanes; ++lane) {
                const float difference = object[column] - value[lane];
                sums[lane] += static_cast<double>(difference * difference);
            }
        }
    } else {
        const double* value = doubleValues.data() + blockStart;
        for (int column = 0; column < columnsCount; ++column, value += Lanes) {
            const double element = object[column];
            for (int lane = 0; lane < Lanes; ++lane) {
                const double difference = element - value[lane];
                sums[lane] += difference * difference;
            }
        }
    }
    std::copy(sums, sums + Lanes, distances);
}

} // namespace Folion
