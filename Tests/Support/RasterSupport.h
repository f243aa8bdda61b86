#pragma once

// Rasters measured pixel by pixel, the model of the run-length measurements.

#include "ImageSupport.h"

#include <Folion/Objects/RasterObjects.h>

namespace Folion {

inline void PrintTo(const CRasterProperties& p, std::ostream* stream)
{
    *stream << "black " << p.BlackCount << ", holes " << p.WhiteHolesCount << ", strokes " << p.HorzStrokesCount
            << " and " << p.VertStrokesCount << ", longest " << p.MaxHorzStrokeLength << " and " << p.SecondMaximum;
}

} // namespace Folion

namespace Testing {

// A connected part: its pixels in reading order.
struct CNaivePart {
    std::vector<CPoint> Pixels;

    CRect Bounds() const
    {
        CRect bounds;
        for (const CPoint pixel : Pixels) {
            bounds = bounds.UnionRect({pixel.X, pixel.Y, pixel.X + 1, pixel.Y + 1});
        }
        return bounds;
    }
};

// The connected parts of the pixels of one value, 8- or 4-connected, ordered by their first pixels.
inline std::vector<CNaivePart> NaiveParts(const CPixels& pixels, int value, bool isEightConnected)
{
    std::vector<int> part(pixels.Values.size(), -1);
    std::vector<CNaivePart> parts;
    for (int start = 0; start < std::ssize(part); ++start) {
        if (part[start] >= 0 || pixels.Values[start] != value) {
            continue;
        }
        const int index = static_cast<int>(parts.size());
        std::vector<int> stack{start};
        part[start] = index;
        std::vector<int> members;
        while (!stack.empty()) {
            const int at = stack.back();
            stack.pop_back();
            members.push_back(at);
            const int x = at % pixels.Width;
            const int y = at / pixels.Width;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    const bool isNeighbour = (dx != 0 || dy != 0) && (isEightConnected || dx == 0 || dy == 0);
                    const int nx = x + dx;
                    const int ny = y + dy;
                    if (isNeighbour && nx >= 0 && nx < pixels.Width && ny >= 0 && ny < pixels.Height
                        && pixels.At(nx, ny) == value && part[ny * pixels.Width + nx] < 0) {
                        part[ny * pixels.Width + nx] = index;
                        stack.push_back(ny * pixels.Width + nx);
                    }
                }
            }
        }
        std::ranges::sort(members);
        CNaivePart found;
        for (const int member : members) {
            found.Pixels.push_back({member % pixels.Width, member / pixels.Width});
        }
        parts.push_back(found);
    }
    return parts;
}

// The white 4-connected areas that do not reach the edge.
inline int NaiveHoles(const CPixels& pixels)
{
    int holes = 0;
    for (const CNaivePart& area : NaiveParts(pixels, 0, false)) {
        const CRect bounds = area.Bounds();
        holes += bounds.Left > 0 && bounds.Top > 0 && bounds.Right < pixels.Width && bounds.Bottom < pixels.Height;
    }
    return holes;
}

// The lengths of the black runs along rows.
inline std::vector<int> NaiveRuns(const CPixels& pixels)
{
    std::vector<int> runs;
    for (int y = 0; y < pixels.Height; ++y) {
        for (int x = 0; x < pixels.Width; ++x) {
            if (pixels.At(x, y) != 0 && pixels.At(x - 1, y) == 0) {
                runs.push_back(1);
            } else if (pixels.At(x, y) != 0) {
                ++runs.back();
            }
        }
    }
    return runs;
}

// Only the part's own pixels, in its bounding rectangle.
inline CPixels PartPixels(const CNaivePart& part)
{
    const CRect bounds = part.Bounds();
    CPixels pixels = CPixels::Make(bounds.Width(), bounds.Height(), [](int, int) { return 0; });
    for (const CPoint pixel : part.Pixels) {
        pixels.Values[(pixel.Y - bounds.Top) * bounds.Width() + pixel.X - bounds.Left] = 1;
    }
    return pixels;
}

// The strokes of a gray image's strong gradients and the sums of their magnitudes, row by row: the gradient of a
// pixel is the difference of its neighbours along the direction, the edge repeating its last pixel.
struct CNaiveGradient {
    CPixels Strokes;
    std::vector<std::vector<int>> Sums;

    CNaiveGradient(const CPixels& gray, bool isVertical, int threshold)
    {
        const auto at = [&](int x, int y) {
            return gray.At(std::clamp(x, 0, gray.Width - 1), std::clamp(y, 0, gray.Height - 1));
        };
        const auto magnitude = [&](int x, int y) {
            return isVertical ? std::abs(at(x, y + 1) - at(x, y - 1)) : std::abs(at(x + 1, y) - at(x - 1, y));
        };
        const auto isStrong = [&](int x, int y) { return x >= 0 && x < gray.Width && magnitude(x, y) >= threshold; };
        Strokes = CPixels::Make(gray.Width, gray.Height, isStrong);
        for (int y = 0; y < gray.Height; ++y) {
            Sums.emplace_back();
            for (int x = 0; x < gray.Width; ++x) {
                if (isStrong(x, y) && !isStrong(x - 1, y)) {
                    Sums.back().push_back(0);
                }
                if (isStrong(x, y)) {
                    Sums.back().back() += magnitude(x, y);
                }
            }
        }
    }
};

} // namespace Testing
