#pragma once

#include <Basalt/FastArray.h>
#include <Folion/Objects/Foundation.h>

namespace Folion {

template<int Dimensions, class T>
class CMatrixNd;

// The values that pass between the layers of the module's own network: rows by columns by channels, the channels of
// a cell next to each other. A matrix made for the vector code reserves a multiple of four values per cell, so that
// a cell is whole four-lane groups; the lanes beyond the channels are computed like the others and never read as
// results. Copies share the values until one of them writes, so a matrix and its copies stay on one thread.
template<>
class CMatrixNd<3, float> {
public:
    // Zeros everywhere, the padding lanes included.
    CMatrixNd(int rows, int columns, int channels, bool padChannels) :
        rows(rows),
        columns(columns),
        channels(channels),
        stride(padChannels ? (channels + 3) / 4 * 4 : channels),
        body(New<CBody>(valuesCount(rows, columns, channels, stride)))
    {}

    int Rows() const { return rows; }
    int Columns() const { return columns; }
    int Channels() const { return channels; }
    // The values reserved for each cell.
    int Stride() const { return stride; }
    int CellsCount() const { return rows * columns; }
    int ValuesCount() const { return rows * columns * stride; }

    // Null when there are no values.
    const float* GetPtr() const { return body->Values.IsEmpty() ? nullptr : body->Values.GetPtr(); }
    // Makes the values this matrix's own first.
    float* GetPtrRW()
    {
        float* values = body.CopyOnWrite()->Values.GetPtr();
        return body->Values.IsEmpty() ? nullptr : values;
    }
    const float* Cell(int row, int column) const { return GetPtr() + (row * columns + column) * stride; }

private:
    class CBody : public CFastObject {
    public:
        explicit CBody(int size) : Values(size) {}
        CPtr<CBody> Duplicate() const { return New<CBody>(*this); }

        CFastArray<float, 1> Values;
    };

    int rows;
    int columns;
    int channels;
    int stride;
    CPtr<CBody> body;

    // Checked before anything is allocated.
    static int valuesCount(int rows, int columns, int channels, int stride)
    {
        Require(rows >= 0 && columns >= 0 && channels >= 0, "the matrix size {} x {} x {} is negative", rows, columns,
            channels);
        return CheckedInt(std::int64_t{rows} * columns * stride);
    }
};

using CMatrix3 = CMatrixNd<3, float>;

// A k x k matrix of `count` channels whose channel c holds the square matrix matrixOf(c), k x k doubles in row-major
// order, narrowed to float. The padding lanes stay 0.
template<class MatrixOf>
CMatrix3 StackedKernels(int k, int count, bool padChannels, MatrixOf matrixOf)
{
    CMatrix3 result(k, k, count, padChannels);
    float* values = result.GetPtrRW();
    for (int channel = 0; channel < count; ++channel) {
        const double* matrix = matrixOf(channel).GetPtr();
        for (int cell = 0; cell < k * k; ++cell) {
            values[cell * result.Stride() + channel] = static_cast<float>(matrix[cell]);
        }
    }
    return result;
}

} // namespace Folion
