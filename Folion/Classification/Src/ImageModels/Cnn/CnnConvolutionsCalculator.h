#pragma once

#include "MatrixNd.h"

namespace Folion::CNN {

// The raw convolutions of a matrix with a set of kernels over the valid region, for one input size. Each kernel is
// kept turned by 180 degrees, so that an output value is a sum of contiguous runs of input and kernel values.
class CConvolutionsCalculator {
public:
    // The kernels are k x k x (input channels), all of one size and stride.
    CConvolutionsCalculator(const CArray<CMatrix3>& kernels, int inputRows, int inputColumns, bool isSseProhibited);

    // The result shares its values with the calculator until either writes.
    CMatrix3 Calculate(const CMatrix3& input);

private:
    CArray<CMatrix3> alignedKernels;
    int inputRows;
    int inputColumns;
    bool isSseProhibited;
    // Whether every kernel has the first one's size, so that the vector form may take them four at a time; kernels
    // of other sizes go one by one, each with its own size.
    bool isUniform = true;
    // The values of each aligned kernel, and those of each eight paired for the wide form of the vector form, which
    // runs where the processor has it.
    CArray<const float*> kernelValues;
    CArray<float> pairedKernels;
    CMatrix3 output;

    float convolve(const CMatrix3& input, int row, int column, const CMatrix3& kernel) const;
};

} // namespace Folion::CNN
