#pragma once

#include <Corbel/Geometry.h>
#include <Folion/ImageModels/CnnWrapperAccess.h>
#include <Folion/ImageModels/NamedImageModel.h>
#include <Folion/Objects/Quality.h>
#include <Image/CoordinatesConverter.h>
#include <Image/Image.h>

#include <array>
#include <functional>

namespace Folion {

// Finds pieces of text lines: its network looks at a page through grids of square cells and tells, per cell, how
// likely it holds a segment of a line, whether the text is vertical or inverted, how likely the segment links to its
// neighbours and to the cells of the finer scale, and the segment's box. Run cuts the page into overlapping patches
// and gives, per patch and scale, a grid of segments in the page's coordinates. One scale (a pyramid of halved
// images, cells of 8) or several in one run. The collection owns the model; copies share the network, so a model and
// its copies serve one thread at a time. Breaches of contract are internal errors.
class BSL_EXPORT CSegLinksNetModel : public CNamedImageModel, public IFNCnnWrapperAccess {
public:
    static constexpr CQuality NoLink{-CQuality::Scale};

    // What the network says of one cell.
    struct BSL_EXPORT CSegment {
        CRect Rect;
        CQuality Text = CQuality::WorstQuality;
        CQuality Vertical = CQuality::WorstQuality;
        CQuality Inverted = CQuality::WorstQuality;
        // To the top, top right, right, bottom right, bottom, bottom left, left and top left.
        std::array<CQuality, 8> Links = filled<8>(NoLink);
        // To the finer cells at the top left, top right, bottom right and bottom left.
        std::array<CQuality, 4> CrossLinks = filled<4>(NoLink);
        // The box against the cell: x and y offsets, log width and log height, in cell sides.
        std::array<float, 4> Geometry = filled<4>(-1.F);

        CUnicodeString GetDescription() const;
    };

    // A segment with 24 links and an angle, which callers fill.
    struct BSL_EXPORT CHWSegment {
        CRect Rect;
        CQuality Text = CQuality::WorstQuality;
        std::array<CQuality, 24> Links = filled<24>(NoLink);
        std::array<CQuality, 4> CrossLinks = filled<4>(NoLink);
        std::array<float, 4> Geometry = filled<4>(-1.F);
        float Angle = -1.F;

        CUnicodeString GetDescription() const;
        // The box, turned by the angle about the cell's centre; computed at the first call.
        Corbel::Geometry::CConvexPolygon GetPolygon() const;

    private:
        mutable Corbel::Geometry::CConvexPolygon polygon;
    };

    using CGrid = CArray<CArray<CSegment>>;
    // Grids by scale.
    using CPatchMap = CArray<CGrid>;
    using CCallback = std::function<void(const wchar_t*, const Image::IImage*)>;

    CSegLinksNetModel();
    // Work resolution 100 to 300, at least one scale, positive cell sides. Sizes fewer than the scales are taken: a
    // single scale needs none, and a scale without a size is refused when it is read.
    CSegLinksNetModel(const CUnicodeString& name, const CArray<CUnicodeString>& basesNames, int scalesCount,
        int workResolution, const CArray<int>& scaleSizes);
    CSegLinksNetModel(const CSegLinksNetModel& other);
    CSegLinksNetModel& operator=(const CSegLinksNetModel&) = delete;
    ~CSegLinksNetModel() override;

    int GetScalesCount() const;
    int GetWorkResolution() const;
    // The cell side of a scale below the count; an internal error for another scale or one without a size.
    int GetScaleSize(int scale) const;

    const Lattix::CDnnWrapper& GetCnnWrapper() const override;
    // The model takes a copy of the network, shared by its copies from then on.
    void SetCnnWrapper(const Lattix::CDnnWrapper& network);
    bool IsValid() const;

    // result[patch][scale][row][column]. The resolution is the image's as the caller knows it, at least 1; the
    // callback, when set, sees each network input. With several scales, keepSize takes the image at its size.
    void Run(const Image::IImage* image, CPointerArray<CPatchMap>& result, int resolution,
        const CCallback& callback = {}, bool keepSize = false) const;

    // A model read or stored is valid.
    void Serialize(CArchive& archive);

private:
    struct CNetWithParams;

    CPtr<CNetWithParams> net;
    mutable bool isNetOptimized = false;
    int archiveVersion = 1;

    template<int Count, class T>
    static constexpr std::array<T, Count> filled(T value)
    {
        std::array<T, Count> values{};
        values.fill(value);
        return values;
    }

    CNetWithParams& body() const;
    bool isSingleScaleMode() const { return GetScalesCount() == 1; }
    void optimizeNetIfNeeded() const;
    bool shouldResizeInput(const Image::IImage* image, int resolution) const;
    CPtr<const Image::IImage> resizeToWorkResolution(
        const Image::IImage* image, Image::ICompoundCoordinatesConverter* converter, int resolution) const;
    CSize getPatchImageMaxSize() const;
    CPtr<const Lattix::CDnnBlob> runOnce(const Image::IImage* input) const;
    // The grids of one patch: one scale, or each of the pyramid's.
    void runOnPatch(CPtr<const Image::IImage> patch, Image::ICompoundCoordinatesConverter* converter,
        const CCallback& callback, CPatchMap& map) const;
    void convertBlobIntoSegmentsMap(const CSize& inputSize, const Lattix::CDnnBlob& output, int scale,
        const Image::ICompoundCoordinatesConverter& converter, CPatchMap& map) const;
};

// The box of a segment in a square cell, turned by the angle about the cell's centre, as a convex polygon.
BSL_EXPORT void CalcSegmentPolygon(const CRect& cell, float xOffset, float yOffset, float logWidth, float logHeight,
    float angle, Corbel::Geometry::CConvexPolygon& polygon);

} // namespace Folion
