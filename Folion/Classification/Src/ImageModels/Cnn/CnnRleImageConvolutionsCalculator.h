#pragma once

#include "MatrixNd.h"

#include <Folion/ImageModels/RleImageWithPadding.h>

namespace Folion::CNN {

// The convolutions of a bilevel image with k x k kernels over the valid region, worked out from the image's strokes
// rather than its pixels: each stroke enters the changes from column to column of what it adds to an output row, and
// running sums along the rows then give the convolutions. White costs nothing. Black pixels count 1, white ones 0.
class CRleImageConvolutionsCalculator {
public:
    // The kernels are k x k x (number of kernels), not turned.
    CRleImageConvolutionsCalculator(const CMatrix3& kernels, CSize imageSize, bool isSseProhibited);

    // The image must have the calculator's size. The results share their values with the calculator until either
    // writes.
    CMatrix3 Calculate(const Image::IImage* image);
    CMatrix3 Calculate(const CRleImageWithPadding& image);

private:
    CMatrix3 kernels;
    CSize imageSize;
    bool isSseProhibited;
    CMatrix3 output;
    // Whether the vector form takes eight lanes at a time: the processor has them and the stride is whole groups of
    // eight.
    bool isWide = false;

    float* startImage();
    void addStroke(float* values, int y, int start, int end) const;
    CMatrix3 finishImage();
};

} // namespace Folion::CNN
