#pragma once

#include "LineTable.h"

#include <Image/Image.h>

namespace Image {

// A bilevel image of info.Height lines that are known to be well formed and within the width.
CPtr<IImage> CreateImageFromTable(const CImageInfo& info, CLineTable&& lines);

// Writes the line of the bytes that are above the threshold and returns the position after its end.
CRleStroke* ThresholdLine(const std::uint8_t* pixels, int width, std::uint8_t threshold, CRleStroke* to);
// Sets the strokes' bytes to 255 and leaves the others alone.
void PaintLine(CStrokes strokes, std::uint8_t* to);
// Writes the line of the pixels in left <= x < right, with `origin` as the new 0, and returns the position after it.
CRleStroke* CutLine(CStrokes line, int left, int right, int origin, CRleStroke* to);

} // namespace Image
