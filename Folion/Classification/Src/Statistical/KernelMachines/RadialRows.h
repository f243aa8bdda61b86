#pragma once

#include <Basalt/Array.h>
#include <Basalt/FloatingPoint.h>
#include <Lattix/FloatVector.h>

#include <cmath>
#include <span>
#include <vector>

namespace Folion {

// The rows of a kernel machine for its radial basis kernel, in blocks of Lanes rows laid out column by column. Each
// row's squared distance to the object still grows in a double of its own, column after column, exactly as the
// kernel sums it; only the rows of a block grow side by side, so that the processor overlaps their additions instead
// of waiting for each one. A block is wide enough for four chains of additions in the widest vectors.
class CRadialRows {
public:
    static constexpr int Lanes = 32;

    // How the kernel takes one difference: in floats, squared in floats (the module's own kernel), or in doubles
    // (the math library's).
    enum class TPrecision { Float, Double };

    CRadialRows() = default;
    // The blocks are summed with the widest instruction set that may be used when the rows are made.
    CRadialRows(const Bsl::CArray<Lattix::CFloatVector>& rows, int columns, TPrecision precision, double gamma);

    int RowsCount() const { return rowsCount; }
    // Whether the sums are the kernel's in the calling thread's floating-point mode. The kernel of doubles widens a
    // subnormal float in the call, to 0 where the mode reads subnormal operands as zeros; the rows widened it before.
    bool FollowsTheMode() const { return !hasWidenedSubnormals || !Bsl::AreDenormalsZero(); }

    // Calls sink(row, exp(-gamma · squared distance)), the kernel's value, for each row in row order.
    template<class Sink>
    void ForEachValue(std::span<const float> object, Sink&& sink) const
    {
        double distances[Lanes];
        for (int block = 0; block * Lanes < rowsCount; ++block) {
            const std::size_t blockStart = static_cast<std::size_t>(block) * Lanes * columnsCount;
            if (precision == TPrecision::Float) {
                sumFloatBlock(floatValues.data() + blockStart, object.data(), columnsCount, distances);
            } else {
                sumDoubleBlock(doubleValues.data() + blockStart, object.data(), columnsCount, distances);
            }
            const int end = std::min(Lanes, rowsCount - block * Lanes);
            for (int lane = 0; lane < end; ++lane) {
                sink(block * Lanes + lane, std::exp(-gamma * distances[lane]));
            }
        }
    }

private:
    // Block by block, then column by column, then the Lanes rows of the block; the last block is padded. The values
    // are kept in the precision of the differences, so that a call converts nothing but the object.
    std::vector<float> floatValues;
    std::vector<double> doubleValues;
    int rowsCount = 0;
    int columnsCount = 0;
    TPrecision precision = TPrecision::Float;
    double gamma = 0;
    bool hasWidenedSubnormals = false;
    // The squared distances of one block's rows, each in its double, in the form of the instruction set chosen when
    // the rows were made.
    void (*sumFloatBlock)(const float* values, const float* object, int columns, double* distances) = nullptr;
    void (*sumDoubleBlock)(const double* values, const float* object, int columns, double* distances) = nullptr;
};

} // namespace Folion
