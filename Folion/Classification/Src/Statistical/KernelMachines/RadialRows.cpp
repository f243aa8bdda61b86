/*
 * Stores a kernel machine's rows in blocks of 32 and supplies the routines that sum the squared
 * distances of one block. The constructor fills one of two arrays, by precision, and keeps
 * pointers to the float and double routines of the first instruction set that may be used.
 * ForEachValue in the header then walks the blocks through those pointers. The order in which
 * layOut writes the values is the order in which sumBlock reads them, so the two must change
 * together.
 */
#include "InstructionSets.h"
#include "RadialRows.h"

#include <algorithm>
#include <type_traits>

namespace Folion {

namespace {

template<class T>
std::vector<T> layOut(const Bsl::CArray<Lattix::CFloatVector>& rows, int columns)
{
    const int lanes = CRadialRows::Lanes;
    // Rounds the rows up to whole blocks and leaves the spare lanes 0: 33 rows of 10 columns take
    // (33 + 31) / 32 = 2 blocks, or 2 * 32 * 10 = 640 values. The cast makes the multiplications
    // run in size_t rather than int.
    std::vector<T> values(static_cast<std::size_t>((rows.Size() + lanes - 1) / lanes) * lanes * columns);
    for (int row = 0; row < rows.Size(); ++row) {
        T* blockStart = values.data() + static_cast<std::size_t>(row / lanes) * lanes * columns;
        for (int column = 0; column < columns; ++column) {
            // Row 33, column 2 lands in block 1 at 2 * 32 + 1 = 65, between the same column of
            // rows 32 and 34.
            blockStart[column * lanes + row % lanes] = rows[row][column];
        }
    }
    return values;
}

// One block's squared distances, each row's in a double of its own, column after column. Inlined into the form of
// each instruction set, which the compiler vectorizes for that set. None contracts a multiply and an add (the module
// is built without contraction), and the lanes never meet, so every form gives the same bits.
template<class T>
[[gnu::always_inline]] inline void sumBlock(const T* value, const float* object, int columns, double* distances)
{
    constexpr int lanes = CRadialRows::Lanes;
    double sums[lanes] = {};
    for (int column = 0; column < columns; ++column, value += lanes) {
        for (int lane = 0; lane < lanes; ++lane) {
            if constexpr (std::is_same_v<T, float>) {
                const float difference = object[column] - value[lane];
                // The square is rounded to float before it is widened. Widening the operands first
                // would change the low bits of the sum, and so the kernel's value.
                sums[lane] += static_cast<double>(difference * difference);
            } else {
                const double difference = static_cast<double>(object[column]) - value[lane];
                sums[lane] += difference * difference;
            }
        }
    }
    // Writes every lane, padding included, so distances needs room for a full block even when the
    // last one is partly filled.
    std::copy(sums, sums + lanes, distances);
}

template<class T>
[[gnu::target("avx512f")]] void sumBlockAvx512(const T* value, const float* object, int columns, double* distances)
{
    sumBlock(value, object, columns, distances);
}

template<class T>
[[gnu::target("avx2")]] void sumBlockAvx2(const T* value, const float* object, int columns, double* distances)
{
    sumBlock(value, object, columns, distances);
}

template<class T>
void sumBlockBaseline(const T* value, const float* object, int columns, double* distances)
{
    sumBlock(value, object, columns, distances);
}

// The forms of one instruction set.
struct CBlockSums {
    TInstructionSet Set;
    void (*Floats)(const float* value, const float* object, int columns, double* distances);
    void (*Doubles)(const double* value, const float* object, int columns, double* distances);
};

} // namespace

CRadialRows::CRadialRows(
    const Bsl::CArray<Lattix::CFloatVector>& rows, int columns, TPrecision precision, double gamma) :
    rowsCount(rows.Size()), columnsCount(columns), precision(precision), gamma(gamma)
{
    static constexpr CBlockSums forms[] = {
        {TInstructionSet::Avx512, sumBlockAvx512<float>, sumBlockAvx512<double>},
        {TInstructionSet::Avx2, sumBlockAvx2<float>, sumBlockAvx2<double>},
        {TInstructionSet::Baseline, sumBlockBaseline<float>, sumBlockBaseline<double>},
    };
    // The first usable entry wins, so the order of forms is the order of preference. The result is
    // dereferenced at once, which requires that Baseline be accepted when nothing else is.
    const CBlockSums& chosen =
        *std::ranges::find_if(forms, [](const CBlockSums& form) { return CanUseInstructionSet(form.Set); });
    sumFloatBlock = chosen.Floats;
    sumDoubleBlock = chosen.Doubles;
    if (precision == TPrecision::Float) {
        floatValues = layOut<float>(rows, columns);
    } else {
        doubleValues = layOut<double>(rows, columns);
        hasWidenedSubnormals = std::ranges::any_of(rows, [](const Lattix::CFloatVector& row) {
            return std::ranges::any_of(row, [](float value) { return Bsl::IsSubnormal(value); });
        });
    }
}

} // namespace Folion
