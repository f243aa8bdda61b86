/*
 * Sums each square window of input cells into one output cell, then scales the whole output once
 * by 1 / factor². The scalar path adds cell by cell through AddFloatArrays, while the vector path
 * keeps the sums in registers. The output matrix is created on the first call and reused, so the
 * first input fixes the size for those that follow. Both readers refuse a factor that is not above
 * 1.
 */
#include "CnnAveragePoolingSubsamplingLayer.h"
#include "FloatArrays.h"
#include "SetupSwitches.h"

namespace Folion::CNN {

namespace {

const auto registration = RegisterClass<CAveragePoolingSubsamplingLayer>(L"Folion.CNN.AveragePoolingSubsamplingLayer");

} // namespace

// The choice between scalar and vector form is made once, here, because the layout of the kept
// output depends on it.
CAveragePoolingSubsamplingLayer::CAveragePoolingSubsamplingLayer() : isSseProhibited(IsSseProhibited()) {}

void CAveragePoolingSubsamplingLayer::requireInput(const CMatrix3& input) const
{
    // Must come first: the remainders below are undefined for a factor of 0, and the initial -1
    // would divide everything.
    Require(IsValid(), {"CNNAveragePoolingSubsamplingLayer", 43, "the subsampling factor {} is not above 1"},
        subsamplingFactor);
    Require(input.Rows() % subsamplingFactor == 0,
        {"CNNAveragePoolingSubsamplingLayer", 47, "{} rows do not divide by the subsampling factor {}"}, input.Rows(),
        subsamplingFactor);
    Require(input.Columns() % subsamplingFactor == 0,
        {"CNNAveragePoolingSubsamplingLayer", 48, "{} columns do not divide by the subsampling factor {}"},
        input.Columns(), subsamplingFactor);
    // Passes while there is no output yet; afterwards the input must match the size that the first
    // one set.
    Require(!output
            || (output->Rows() * subsamplingFactor == input.Rows()
                && output->Columns() * subsamplingFactor == input.Columns() && output->Channels() == input.Stride()),
        "the input of {} x {} x {} values per cell differs from the first one", input.Rows(), input.Columns(),
        input.Stride());
}

CMatrix3 CAveragePoolingSubsamplingLayer::Calculate(const CMatrix3& input)
{
    requireInput(input);
    const int factor = subsamplingFactor;
    if (!output) {
        // The output outlives this call, so it is allocated with a null manager in force, not with
        // the one the caller may have set.
        const CMemoryManagerSwitcher defaultAllocation(nullptr);
        output.emplace(input.Rows() / factor, input.Columns() / factor, input.Stride(), !isSseProhibited);
    }
    float* values = output->GetPtrRW();
    // The sums start from what the cells hold, and a reused output still holds the previous
    // averages.
    std::fill_n(values, output->ValuesCount(), 0.f);
    const int stride = input.Stride();
    const float* from = input.GetPtr();
    const int pitch = input.Columns() * stride;
    for (int row = 0; row < output->Rows(); ++row) {
        for (int column = 0; column < output->Columns(); ++column) {
            float* cell = values + (row * output->Columns() + column) * output->Stride();
            // Start of the window's top left cell. With a factor of 2, 4 columns and a stride of
            // 4, the pitch is 16, and output cell (1, 1) starts at 2 x (16 + 4) = 40, which is
            // input row 2, column 2.
            const float* window = from + factor * (row * pitch + column * stride);
            if (isSseProhibited) {
                for (int a = 0; a < factor; ++a) {
                    for (int b = 0; b < factor; ++b) {
                        AddFloatArrays(cell, window + a * pitch + b * stride, stride, cell, isSseProhibited);
                    }
                }
                continue;
            }
            // The sums that the additions into the cell make, in their order, in registers: eight lanes at a time, as
            // two chains of additions that overlap, and four for the last group of a stride that eight do not divide.
            for (int group = 0; group < stride; group += 8) {
                // A stride of 12 makes a pair for values 0 to 7 and a single group for 8 to 11.
                const bool isPair = group + 8 <= stride;
                __m128 low = _mm_loadu_ps(cell + group);
                __m128 high = isPair ? _mm_loadu_ps(cell + group + 4) : _mm_setzero_ps();
                for (int a = 0; a < factor; ++a) {
                    for (int b = 0; b < factor; ++b) {
                        const float* values = window + a * pitch + b * stride + group;
                        low = _mm_add_ps(low, _mm_loadu_ps(values));
                        // Without a pair, loading four values further on would leave the cell, and
                        // for the last cell of the input the array too.
                        high = isPair ? _mm_add_ps(high, _mm_loadu_ps(values + 4)) : high;
                    }
                }
                _mm_storeu_ps(cell + group, low);
                if (isPair) {
                    _mm_storeu_ps(cell + group + 4, high);
                }
            }
        }
    }
    MultiplyFloatArray(
        values, output->ValuesCount(), 1.f / static_cast<float>(factor) / static_cast<float>(factor), isSseProhibited);
    return *output;
}

void CAveragePoolingSubsamplingLayer::Serialize(CArchive& archive)
{
    archive.SerializeVersion(0);
    archive.Serialize(subsamplingFactor);
    // Runs when writing as well, so a layer whose factor was never set cannot be stored.
    archive.Check(IsValid(), "the subsampling factor {} is not above 1", subsamplingFactor);
}

void CAveragePoolingSubsamplingLayer::DoStore(CXMLElement& element) const
{
    SetAttributeValue(element, L"SubsamplingFactor", subsamplingFactor);
}

void CAveragePoolingSubsamplingLayer::DoLoad(const CXMLElement& element)
{
    subsamplingFactor = RequireAttribute<int>(element, L"SubsamplingFactor");
    CheckXml(IsValid(), "the subsampling factor {} is not above 1", subsamplingFactor);
}

} // namespace Folion::CNN
