/*
 * Turns run-length encoded images into float images of two values, stroke and non-stroke. Each
 * input object holds one record in the space of its own pixels, so input and output have the same
 * dimensions. RunOnce first fills the whole output with the non-stroke value, and paint() then
 * writes just the strokes, checking the record against the object as it goes.
 */
#include "LayerTools.h"

#include <algorithm>
#include <cstring>

namespace Lattix {

using namespace Bsl;

namespace {

const auto registration = RegisterLayer<CRleInputLayer>("Lattix.RleInput");

// Compared as a whole word before an entry is split, so a stroke with these same bits cannot be
// expressed.
constexpr std::uint32_t LineEnd = 0xFFFF7FFF;
constexpr int HeaderSize = 4;

// Paints one record into an object of height x width pixels that holds the non-stroke value.
void paint(const std::uint32_t* record, int wordsCount, int height, int width, float stroke, float* image)
{
    // Widened to 64 bits so that a huge count stays positive and fails the check against the
    // object's size.
    const auto entries = static_cast<std::int64_t>(record[0]);
    const auto recordHeight = static_cast<int>(record[1]);
    const auto recordWidth = static_cast<int>(record[2]);
    // An empty record leaves the image entirely at the non-stroke value.
    if (recordHeight == 0 && recordWidth == 0) {
        return;
    }
    Require(recordHeight == height && recordWidth == width,
        "the RLE record of {} x {} pixels lies in an object of {} x {}", recordWidth, recordHeight, width, height);
    Require(entries <= wordsCount - HeaderSize, "the RLE record of {} entries exceeds its object of {} words", entries,
        wordsCount);
    int line = 0;
    for (std::int64_t index = 0; index < entries; ++index) {
        const std::uint32_t entry = record[HeaderSize + index];
        if (entry == LineEnd) {
            ++line;
            continue;
        }
        // The low half is the first column and the high half the column after the last: 0x00050002
        // paints columns 2, 3 and 4.
        const int start = static_cast<int>(entry & 0xFFFF);
        const int end = static_cast<int>(entry >> 16);
        Require(line < height && start < end && end <= width, "the stroke {} to {} of line {} lies outside {} x {}",
            start, end, line, width, height);
        std::fill(image + static_cast<std::ptrdiff_t>(line) * width + start,
            image + static_cast<std::ptrdiff_t>(line) * width + end, stroke);
    }
    // Every line needs its end mark, blank lines and the last one included.
    Require(line == height, "the RLE record has {} lines, not {}", line, height);
}

} // namespace

CRleInputLayer::CRleInputLayer(IMathEngine& engine) : CBaseLayer(engine, "RleInput", false) {}

void CRleInputLayer::Reshape()
{
    CheckSingleInput();
    const CBlobDesc& input = inputDescs[0];
    Require(input.Channels() == 1 && input.Depth() == 1, "the RLE input \"{}\" reads {} channels of depth {}",
        GetName(), input.Channels(), input.Depth());
    // Guarantees that paint() can read the header.
    Require(input.ObjectSize() >= HeaderSize, "the RLE input \"{}\" reads objects of {} words", GetName(),
        input.ObjectSize());
    CBlobDesc output = input;
    output.SetDataType(CT_Float);
    outputDescs.Add(output);
}

void CRleInputLayer::RunOnce()
{
    const CDnnBlob& input = *inputBlobs[0];
    const int size = input.GetObjectSize();
    const float* records = Layers::Values(input);
    float* images = Layers::Values(*outputBlobs[0]);
    std::fill_n(images, input.GetDataSize(), nonStrokeValue);
    std::vector<std::uint32_t> record(size);
    for (int object = 0; object < input.GetObjectCount(); ++object) {
        const std::ptrdiff_t offset = static_cast<std::ptrdiff_t>(object) * size;
        // The words sit in the blob's memory as raw bits; converting them as floats would change
        // them, so the bytes are copied.
        std::memcpy(record.data(), records + offset, size * sizeof(std::uint32_t));
        paint(record.data(), size, input.DimSize(BD_Height), input.DimSize(BD_Width), strokeValue, images + offset);
    }
}

void CRleInputLayer::Serialize(CArchive& archive)
{
    archive.SerializeVersion(0);
    CBaseLayer::Serialize(archive);
    archive.Serialize(strokeValue, nonStrokeValue);
}

} // namespace Lattix
