#include "Dnn/NetworkTools.h"
#include "SegLinksParts.h"

#include <cmath>

namespace Folion {

namespace {

// Reads the values of the output in order and refuses to read beyond them.
class CValuesReader {
public:
    explicit CValuesReader(std::vector<float> values) : values(std::move(values)) {}

    float Next()
    {
        Require(position < values.size(), "the output of {} values is too small for its grids", values.size());
        return values[position++];
    }
    CQuality NextQuality() { return NetworkTools::ToQuality(Next()); }
    template<std::size_t Count>
    void Read(std::array<float, Count>& values)
    {
        for (float& value : values) {
            value = Next();
        }
    }
    template<std::size_t Count>
    void Read(std::array<CQuality, Count>& qualities)
    {
        for (CQuality& quality : qualities) {
            quality = NextQuality();
        }
    }

private:
    std::vector<float> values;
    std::size_t position = 0;
};

CRect squareCell(const CRect& rect)
{
    const int side = std::min(rect.Width(), rect.Height());
    return {rect.Left, rect.Top, rect.Left + side, rect.Top + side};
}

// Every value of a block for each cell in turn, rows from the top.
template<class Fill>
void readBlock(CSegLinksNetModel::CGrid& grid, Fill fill)
{
    for (auto& row : grid) {
        for (CSegLinksNetModel::CSegment& segment : row) {
            fill(segment);
        }
    }
}

// The grid of cells of `cell` pixels over an input of that size, each cell a square in the page's coordinates.
void layCells(CSegLinksNetModel::CGrid& grid, const CSize& inputSize, int cell,
    const Image::ICompoundCoordinatesConverter& converter)
{
    Require(inputSize.Width % cell == 0 && inputSize.Height % cell == 0, "an input of {} x {} has no cells of {}",
        inputSize.Width, inputSize.Height, cell);
    grid.DeleteAll();
    grid.SetSize(inputSize.Height / cell);
    for (int row = 0; row < grid.Size(); ++row) {
        grid[row].SetSize(inputSize.Width / cell);
        for (int column = 0; column < grid[row].Size(); ++column) {
            CRect rect{column * cell, row * cell, column * cell + cell, row * cell + cell};
            if (converter.GetCount() > 0) {
                rect = converter.ToSource(rect);
            }
            grid[row][column].Rect = squareCell(rect);
        }
    }
}

// The blocks of one grid in the output's order: texts, vertical, inverted, links, geometry, and the cross links
// where the grid has them.
void readGrid(CSegLinksNetModel::CGrid& grid, CValuesReader& reader, bool hasCrossLinks)
{
    using CSegment = CSegLinksNetModel::CSegment;
    readBlock(grid, [&](CSegment& segment) { segment.Text = reader.NextQuality(); });
    readBlock(grid, [&](CSegment& segment) { segment.Vertical = reader.NextQuality(); });
    readBlock(grid, [&](CSegment& segment) { segment.Inverted = reader.NextQuality(); });
    readBlock(grid, [&](CSegment& segment) { reader.Read(segment.Links); });
    readBlock(grid, [&](CSegment& segment) { reader.Read(segment.Geometry); });
    if (hasCrossLinks) {
        readBlock(grid, [&](CSegment& segment) { reader.Read(segment.CrossLinks); });
    }
}

template<std::size_t Count>
CUnicodeString qualitiesDescription(
    const wchar_t* format, const std::array<CQuality, Count>& qualities, double angle, bool hasAngle)
{
    CUnicodeString text = format;
    // Parameters from the last down, so that "%1" does not take the start of "%10".
    for (int index = static_cast<int>(Count) - 1 + (hasAngle ? 1 : 0); index >= 0; --index) {
        const CUnicodeString value = index < static_cast<int>(Count) ? UnicodeStr(qualities[index]) : UnicodeStr(angle);
        const CUnicodeString key = L"%" + UnicodeStr(index);
        for (int at = text.Find(key); at != NotFound; at = text.Find(key, at + value.Length())) {
            text = text.Mid(0, at) + value + text.Mid(at + key.Length());
        }
    }
    return text;
}

} // namespace

void CSegLinksNetModel::convertBlobIntoSegmentsMap(const CSize& inputSize, const Lattix::CDnnBlob& output, int scale,
    const Image::ICompoundCoordinatesConverter& converter, CPatchMap& map) const
{
    CValuesReader reader(NetworkTools::ReadBlob(output));
    int first = 0;
    int last = 0;
    if (isSingleScaleMode()) {
        Require(scale >= 0 && scale < map.Size(), "there is no grid {} of {}", scale, map.Size());
        first = last = scale;
    } else {
        map.DeleteAll();
        map.SetSize(GetScalesCount());
        last = GetScalesCount() - 1;
    }
    for (int index = first; index <= last; ++index) {
        layCells(map[index], inputSize, isSingleScaleMode() ? 8 : GetScaleSize(index), converter);
        readGrid(map[index], reader, !isSingleScaleMode() && index > 0);
    }
}

CUnicodeString CSegLinksNetModel::CSegment::GetDescription() const
{
    std::array<CQuality, 15> values{Text, Vertical, Inverted};
    std::copy(Links.begin(), Links.end(), values.begin() + 3);
    std::copy(CrossLinks.begin(), CrossLinks.end(), values.begin() + 11);
    return qualitiesDescription(L"Text: %0\nVertical: %1\nInverted: %2\n==== LINKS ====\nLink to top: %3\n"
                                L"Link to top right: %4\nLink to right: %5\nLink to bottom right: %6\n"
                                L"Link to bottom: %7\nLink to bottom left: %8\nLink to left: %9\n"
                                L"Link to top left: %10\n==== CROSSLINKS ====\nLink to top left : %11\n"
                                L"Link to top right : %12\nLink to bottom right : %13\nLink to bottom left : %14\n",
        values, 0, false);
}

CUnicodeString CSegLinksNetModel::CHWSegment::GetDescription() const
{
    std::array<CQuality, 29> values{Text};
    std::copy(Links.begin(), Links.end(), values.begin() + 1);
    std::copy(CrossLinks.begin(), CrossLinks.end(), values.begin() + 25);
    CUnicodeString format = L"Text: %0\n==== LINKS ====\nLink to top: %1\nLink to top right: %2\nLink to right: %3\n"
                            L"Link to bottom right: %4\nLink to bottom: %5\nLink to bottom left: %6\n"
                            L"Link to left: %7\nLink to top left: %8\n";
    for (int link = 8; link < 24; ++link) {
        format += L"Link_" + UnicodeStr(link) + L": %" + UnicodeStr(link + 1) + L"\n";
    }
    format += L"==== CROSSLINKS ====\nLink to top left : %25\nLink to top right : %26\nLink to bottom right : %27\n"
              L"Link to bottom left : %28\nAngle : %29\n";
    return qualitiesDescription(format.Ptr(), values, Angle, true);
}

Corbel::Geometry::CConvexPolygon CSegLinksNetModel::CHWSegment::GetPolygon() const
{
    if (polygon.GetPointsCount() == 0) {
        CalcSegmentPolygon(Rect, Geometry[0], Geometry[1], Geometry[2], Geometry[3], Angle, polygon);
    }
    return polygon;
}

void CalcSegmentPolygon(const CRect& cell, float xOffset, float yOffset, float logWidth, float logHeight, float angle,
    Corbel::Geometry::CConvexPolygon& polygon)
{
    Require(cell.Width() == cell.Height(), "the cell of {} x {} is not square", cell.Width(), cell.Height());
    const double cx = static_cast<float>(cell.Left + cell.Right) * 0.5F;
    const double cy = static_cast<float>(cell.Top + cell.Bottom) * 0.5F;
    const float side = static_cast<float>(cell.Right - cell.Left);
    const auto clip = [](float value) { return std::clamp(value, -10.F, 10.F); };
    const float dx = side * clip(xOffset);
    const float dy = side * clip(yOffset);
    const float halfWidth = std::exp(clip(logWidth)) * side / 2;
    const float halfHeight = std::exp(clip(logHeight)) * side / 2;
    const double cosine = std::cos(static_cast<double>(angle));
    const double sine = std::sin(static_cast<double>(angle));
    std::array<Corbel::Geometry::CFPoint, 4> corners{{{cx - halfWidth, cy - halfHeight},
        {cx + halfWidth, cy - halfHeight}, {cx + halfWidth, cy + halfHeight}, {cx - halfWidth, cy + halfHeight}}};
    for (Corbel::Geometry::CFPoint& corner : corners) {
        const double x = corner.X - cx;
        const double y = corner.Y - cy;
        corner = {cx + cosine * x - sine * y, cy + sine * x + cosine * y};
    }
    Corbel::Geometry::CFPolygon box(corners.data(), 4);
    box.Shift(dx, dy);
    const Corbel::Geometry::CPolygon rounded(box);
    std::vector<CPoint> points;
    for (int index = 0; index < rounded.GetPointsCount(); ++index) {
        points.push_back(rounded.GetPoint(index));
    }
    polygon = Corbel::Geometry::CConvexPolygon(points.data(), static_cast<int>(points.size()));
}

} // namespace Folion
