/*
 * Checks regions against plain pixel pictures, which are slow but easy to trust as a model. Random
 * pictures are turned into regions, moved, transposed or split, and the same is done to the pixels
 * by simple means. expectRegion then compares strokes and bounds, so a region and its picture must
 * agree line by line.
 */
#include "ImageSupport.h"

using namespace Image;
using namespace Testing;

namespace {

// Holds the region against the pixels, placed with their origin at the offset.
void expectRegion(const IRegion& region, const CPixels& pixels, CPoint offset)
{
    // Stays empty for a picture without set pixels, and the region's bounds must then equal a
    // default rectangle.
    CRect bounds;
    CEntries entries;
    // Runs one line past the picture at the top and at the bottom, where the region must answer
    // with an empty line.
    for (int y = -1; y <= pixels.Height; ++y) {
        for (int x = 0; x < pixels.Width; ++x) {
            if (pixels.At(x, y) != 0) {
                bounds = bounds.UnionRect(CRect{x, y, x + 1, y + 1}.Shifted(offset.X, offset.Y));
            }
        }
        for (const CRleStroke* stroke = region.GetLine(y + offset.Y); !stroke->IsLineEnd(); ++stroke) {
            entries.emplace_back(stroke->Start - offset.X, stroke->End - offset.X);
        }
        entries.push_back(RleLineEnd);
    }
    // The cut adds the same two blank lines to the picture, so both lists have equally many line
    // ends.
    EXPECT_EQ(entries, pixels.Cut({0, -1, pixels.Width, pixels.Height + 1}).Entries());
    EXPECT_EQ(region.GetBoundingRect(), bounds);
}

void flood(CPixels& from, CPixels& to, int x, int y)
{
    if (from.At(x, y) != 0) {
        // The swap clears the pixel in the source picture, and this ends the recursion: a pixel
        // already moved reads as zero.
        std::swap(from.Values[y * from.Width + x], to.Values[y * from.Width + x]);
        // Neighbours 0 to 8 give steps of -1, 0 and 1 in x and y, so pixels that touch at a corner
        // belong to one part. Number 4 is the pixel itself, already cleared. Steps over the edge
        // rely on At giving zero there.
        for (int neighbour = 0; neighbour < 9; ++neighbour) {
            flood(from, to, x + neighbour % 3 - 1, y + neighbour / 3 - 1);
        }
    }
}

std::vector<CPixels> partsOf(CPixels pixels)
{
    std::vector<CPixels> parts;
    for (int index = 0; index < pixels.Width * pixels.Height; ++index) {
        if (pixels.Values[index] != 0) {
            // Each part has the size of the whole picture, so its pixels keep their coordinates.
            // The scan goes row by row, which orders the parts by their first pixel.
            flood(pixels, parts.emplace_back(CPixels().Cut(pixels.Rect())), index % pixels.Width, index / pixels.Width);
        }
    }
    return parts;
}

TEST(Region, OffsetAndTranspositionOfACopyAgreeWithPixels)
{
    CRandomImages random;
    // expectRegion does not stop the test, so HasFailure ends the rounds after the first mismatch.
    for (int round = 0; round < 300 && !HasFailure(); ++round) {
        const CPixels pixels = random.Pixels();
        const CPoint offset{random.Int(-20, 20), random.Int(-20, 20)};
        const CPtr<IRegion> region = pixels.ToRegion(offset);
        const CPtr<IRegion> copy = region->Copy();
        copy->Offset(-7, 3);
        copy->Transpose();
        copy->Compact();
        expectRegion(*region, pixels, offset);
        // The copy was moved by (-7, 3) before it was transposed, so its x comes from offset.Y + 3
        // and its y from offset.X - 7.
        expectRegion(*copy, pixels.Transposed(), {offset.Y + 3, offset.X - 7});
    }
}

TEST(Region, PartsAgreeWithAFloodFill)
{
    CRandomImages random;
    for (int round = 0; round < 300 && !HasFailure(); ++round) {
        const CPixels pixels = random.Pixels();
        const std::vector<CPixels> expected = partsOf(pixels);
        // An element already in the array must stay in front, so the parts are compared from index
        // 1.
        CArray<CPtr<IRegion>> parts{nullptr};
        pixels.ToRegion({-5, 9})->AppendParts(parts);
        ASSERT_EQ(parts.Size(), std::ssize(expected) + 1);
        for (int index = 1; index < parts.Size(); ++index) {
            expectRegion(*parts[index], expected[index - 1], {-5, 9});
        }
    }
}

TEST(Region, CoordinatesNeverWrap)
{
    const CPtr<IRegion> region = CreateRegion({32763, -32766, 32766, -32764});
    EXPECT_INTERNAL_ERROR(region->Offset(1, 0));
    EXPECT_INTERNAL_ERROR(region->Offset(0, -1));
    EXPECT_INTERNAL_ERROR(region->Offset(INT_MAX, 0));
    // Both ends fit 16 bits, but the width of 40000 does not.
    EXPECT_INTERNAL_ERROR(region->SetRect({-20000, 0, 20000, 1}));
    // Cut to 16 bits, 65536 would become a harmless-looking 0.
    EXPECT_INTERNAL_ERROR(region->SetStrokes(CEntries{{0, 2}, RleLineEnd}, 1, {65536, 0}));
    EXPECT_INTERNAL_ERROR(region->SetStrokes(CEntries{{0, 2}, RleLineEnd}, 2, {}));
    region->Transpose();
    // The refused calls left the region as it was: 3 by 2 at (32763, -32766), and so 2 by 3 after
    // transposition.
    expectRegion(*region, CPixels::Draw({"##", "##", "##"}), {-32766, 32763});
}

} // namespace
