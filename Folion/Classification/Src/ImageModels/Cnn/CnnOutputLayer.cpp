/*
 * Turns the last matrix of the network into class probabilities: the values are flattened,
 * multiplied by the weights, shifted by the free terms, passed through a logistic function and
 * scaled to sum to 1. Calculate keeps nothing between calls.
 */
#include "CnnOutputLayer.h"

#include <cmath>

namespace Folion::CNN {

namespace {

double saturatedLogistic(double s)
{
    // The cut at 700 keeps std::exp within the range of a double, which it leaves just below 710.
    // An s of 0 gives 0.5.
    if (s >= 700) {
        return 1;
    }
    return s <= -700 ? 0 : 1 / (std::exp(-s) + 1);
}

} // namespace

CFault COutputLayer::FindFault() const
{
    if (weights.RowsCount() < 2 || weights.RowsCount() != freeTerms.Size()) {
        return Format("the output layer has {} rows of weights and {} free terms; it needs at least 2 of each alike",
            {weights.RowsCount(), freeTerms.Size()});
    }
    return {};
}

CFloatVector COutputLayer::Calculate(const CMatrix3& input) const
{
    RequireValid(FindFault(), "CNNOutputLayer", 30);
    const int rows = input.Rows();
    const int columns = input.Columns();
    const int channels = input.Channels();
    // The product is taken in 64 bits so that it cannot wrap in int. Equality also guarantees that
    // the loops below fill flat exactly.
    Require(std::int64_t{rows} * columns * channels == weights.ColsCount(),
        {"CNNOutputLayer", 47, "{} x {} x {} values meet {} weights per class"}, rows, columns, channels,
        weights.ColsCount());
    CFloatVector flat(weights.ColsCount());
    double* values = flat.CopyOnWrite();
    // The weights' columns follow this order, with rows running fastest and channels slowest. In a
    // 2 x 3 x 4 input, row 1, column 2, channel 3 lands at 3 * 6 + 2 * 2 + 1 = 23, the last place.
    for (int channel = 0; channel < channels; ++channel) {
        for (int column = 0; column < columns; ++column) {
            for (int row = 0; row < rows; ++row) {
                *values++ = input.Cell(row, column)[channel];
            }
        }
    }
    CFloatVector probabilities = weights * flat;
    double* p = probabilities.CopyOnWrite();
    double sum = 0;
    for (int target = 0; target < probabilities.Size(); ++target) {
        p[target] = saturatedLogistic(p[target] + freeTerms[target]);
        sum += p[target];
    }
    // The sum is 0 when every class is at -700 or below, and the division needs it positive.
    // Values of 0.5 and 1 become 1/3 and 2/3.
    Require(sum > 0, {"CNNOutputLayer", 55, "every class saturates at 0"});
    return probabilities /= sum;
}

void COutputLayer::Serialize(CArchive& archive)
{
    archive.SerializeVersion(0);
    archive.Serialize(weights, freeTerms);
    // Weights without rows or columns pass unchecked here, but Calculate still refuses fewer than
    // two rows.
    if (weights.RowsCount() >= 1 && weights.ColsCount() >= 1) {
        CheckValid(archive, FindFault());
    }
}

void COutputLayer::Store(CXMLElement& element) const
{
    AppendMatrix(element, L"Weights", weights);
    AppendVector(element, L"FreeTerms", freeTerms);
}

std::unique_ptr<COutputLayer> COutputLayer::Load(const CXMLElement& element)
{
    auto layer =
        std::make_unique<COutputLayer>(RequireMatrix(element, L"Weights"), RequireVector(element, L"FreeTerms"));
    CheckValidXml(layer->FindFault());
    return layer;
}

} // namespace Folion::CNN
