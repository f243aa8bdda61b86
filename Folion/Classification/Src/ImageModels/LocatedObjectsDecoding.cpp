#include "Dnn/NetworkTools.h"
#include "NonMaxSuppression.h"
#include "ObjectsOnImageLocatorParts.h"

namespace Folion {

namespace {

// Boxes may span the whole range of the coordinates: an area may pass 2^63 and the sum of two 2^64.
__extension__ typedef unsigned __int128 CWideArea;

std::uint64_t areaOf(const CRect& rect)
{
    return rect.IsEmpty() ? 0
                          : static_cast<std::uint64_t>(std::int64_t{rect.Right} - rect.Left)
            * static_cast<std::uint64_t>(std::int64_t{rect.Bottom} - rect.Top);
}

// The class of the highest score above 0, the first of equal ones, and that score; NotFound when none is above 0.
int bestClass(const float* scores, int count, float& bestScore)
{
    int best = NotFound;
    for (int index = 0; index < count; ++index) {
        if (scores[index] > bestScore) {
            best = index;
            bestScore = scores[index];
        }
    }
    return best;
}

// A box of centre (x, y) and size (w, h) in the units of a tile of width x height pixels, on the page.
CRect boxRect(const float* box, double width, double height, CPoint offset)
{
    const double x = box[0];
    const double y = box[1];
    const double w = box[2];
    const double h = box[3];
    return {NetworkTools::RoundToInt(width * (x - w / 2) + offset.X),
        NetworkTools::RoundToInt(height * (y - h / 2) + offset.Y),
        NetworkTools::RoundToInt(width * (x + w / 2) + offset.X),
        NetworkTools::RoundToInt(height * (y + h / 2) + offset.Y)};
}

} // namespace

double CalcIOU(const CRect& first, const CRect& second)
{
    if (first.IsEmpty() || second.IsEmpty()) {
        return 0;
    }
    const std::uint64_t intersection = areaOf(first.IntersectRect(second));
    const CWideArea united = CWideArea{areaOf(first)} + areaOf(second) - intersection;
    Require(
        united >= intersection, "the union {} is below the intersection {}", static_cast<double>(united), intersection);
    return static_cast<double>(intersection) / static_cast<double>(united);
}

// Each box of the output holds its centre and size in tile units, the objectness and one score per class.
void CObjectsOnImageLocator::getResultsFromTile(
    const CTileInfo& tile, const Lattix::CDnnBlob& output, CArray<CLocatedObject>& objects) const
{
    Require(output.GetObjectCount() == 1, "a tile gives {} objects", output.GetObjectCount());
    const int anchors = requireBody().AnchorsCount;
    Require(anchors > 0, "the locator {} has no anchors", name);
    const int total = output.GetDataSize();
    const int perBox = total / output.DimSize(Lattix::BD_Width) / output.DimSize(Lattix::BD_Height) / anchors;
    Require(perBox - 5 == targets.Size(), "boxes of {} values come for {} targets", perBox, targets.Size());
    const std::vector<float> values = NetworkTools::ReadBlob(output);
    const double width = tile.TileImage->GetInfo().Width;
    const double height = tile.TileImage->GetInfo().Height;
    Require(perBox >= 1 && total % perBox == 0, "boxes of {} values do not divide {}", perBox, total);
    for (const float* box = values.data(); box != values.data() + total; box += perBox) {
        const double objectness = box[4];
        if (!(objectness > minThreshold)) {
            continue;
        }
        float bestScore = 0;
        const int best = bestClass(box + 5, perBox - 5, bestScore);
        // A box that no class claims would have the quality 0.
        if (best == NotFound) {
            continue;
        }
        const float quality = bestScore * static_cast<float>(objectness);
        objects.Add({boxRect(box, width, height, tile.Offset), targets[best], NetworkTools::ToQuality(quality)});
    }
}

// Classes are not compared: a better object suppresses every object that overlaps it enough.
void CObjectsOnImageLocator::applyNonMaxSuppression(CArray<CLocatedObject>& objects) const
{
    NonMaxSuppression::Suppress(objects, nonMaxIOUThreshold);
}

} // namespace Folion
