/*
 * Describes a page region by gradient statistics, black and white run lengths, and holes. The
 * moment features go through moments() and the run-length features through strokeLengths(); each
 * fills a mutable member for its direction on first use and returns it afterwards. The holes
 * feature takes its own path: both gradient images are cut and united, objects are extracted, and
 * the median hole count is taken. The calculator holds only references to the region and the page
 * objects, so both must outlive it. The mutable members are filled without a lock, so one object
 * must not be used from several threads at once.
 */
#include "PictureFeaturesCalculator.h"

#include <Folion/Core/FeatureInfo.h>
#include <Image/Lines.h>
#include <Toolset/ImageWrapper.h>

#include <cmath>

namespace Folion {

using namespace Image;

namespace {

using C = CPictureFeaturesCalculator;

const CFeatureInfo entries[] = {
    {L"Picture", L"HHM", L"Horz histogram mean", &C::CalculateHHM},
    {L"Picture", L"HHVar", L"Horz histogram variance", &C::CalculateHHVar},
    {L"Picture", L"HHS", L"Horz histogram skewness", &C::CalculateHHS},
    {L"Picture", L"HHK", L"Horz histogram kurtosis", &C::CalculateHHK},
    {L"Picture", L"VHM", L"Vert histogram mean", &C::CalculateVHM},
    {L"Picture", L"VHVar", L"Vert histogram variance", &C::CalculateVHVar},
    {L"Picture", L"VHS", L"Vert histogram skewness", &C::CalculateVHS},
    {L"Picture", L"VHK", L"Vert histogram kurtosis", &C::CalculateVHK},
    {L"Picture", L"HR", L"Holes ratio", &C::CalculateHR},
    {L"Picture", L"AHBSL", L"Average horz black stroke length", &C::CalculateAHBSL},
    {L"Picture", L"AHWSL", L"Average horz white stroke length", &C::CalculateAHWSL},
    {L"Picture", L"AVBSL", L"Average vert black stroke length", &C::CalculateAVBSL},
    {L"Picture", L"AVWSL", L"Average vert white stroke length", &C::CalculateAVWSL},
};

// Bins 0 to 398 each hold one whole gradient value; bin 399 collects the rest.
constexpr int GradientBinsCount = 400;
constexpr int HolesBinsCount = 100;
// Only the pixels inside the region count, so the colour outside does not matter.
constexpr CColorValue OutsideColor = WhiteColor;

const IImage& bilevelOf(const CGradientRleImage& image)
{
    // The gradient image can exist without its bilevel image, so this is checked before
    // dereferencing.
    Require(image.GetImage() != nullptr, "the page has no gradient image");
    return *image.GetImage();
}

// The sums of the pieces of each colour inside the region's intervals, and their numbers.
struct CPieces {
    // Index 0 is white and index 1 is black, in both arrays.
    std::int64_t Lengths[2] = {};
    std::int64_t Counts[2] = {};

    // Walks the row's white and black segments, the white ones reaching far to both sides, together with the
    // intervals.
    void AddRow(CStrokes strokes, CStrokes intervals)
    {
        // The outer white segments stand for the unlimited background. Intervals must end below
        // farRight: the last white segment then outlasts them all, and the walk ends before it
        // would read past the last stroke.
        constexpr int farLeft = INT16_MIN;
        constexpr int farRight = INT16_MAX;
        std::size_t next = 0;
        bool isBlack = false;
        int start = farLeft;
        int end = strokes.empty() ? farRight : strokes[0].Start;
        // Merges two sorted lists of half-open ranges, moving on whichever ends first. For a
        // stroke [3, 5) in an interval [0, 10) it adds white 3, black 2 and white 5: two white
        // pieces of total length 8 and one black piece of length 2.
        for (std::size_t interval = 0; interval < intervals.size();) {
            const CRleStroke area = intervals[interval];
            // The segment outlasts the interval, so only the interval advances. The same segment
            // may go on into the next interval, where it counts as a separate piece.
            if (end > area.End) {
                // When the previous segment ended exactly at the interval's end, this one starts
                // there; without the test an empty piece would be counted and lower the average.
                if (start < area.End) {
                    add(isBlack, area.End - std::max(start, int{area.Start}));
                }
                ++interval;
                continue;
            }
            if (end > area.Start) {
                add(isBlack, end - std::max(start, int{area.Start}));
            }
            // The next segment.
            start = end;
            if (isBlack) {
                ++next;
                end = next < strokes.size() ? strokes[next].Start : farRight;
            } else {
                // A white segment that reaches this point ended at a stroke's start, so
                // strokes[next] is that stroke.
                end = strokes[next].End;
            }
            isBlack = !isBlack;
        }
    }
    // The mean piece length divided by the resolution: 600 pixels in 2 pieces at resolution 300
    // give 1.0. A colour without pieces gives 0 rather than a division by zero.
    double Average(bool isBlack, int resolution) const
    {
        const std::int64_t count = Counts[isBlack ? 1 : 0];
        return count == 0 ? 0.0
                          : static_cast<double>(Lengths[isBlack ? 1 : 0]) / static_cast<double>(resolution * count);
    }

private:
    void add(bool isBlack, int length)
    {
        Lengths[isBlack ? 1 : 0] += length;
        ++Counts[isBlack ? 1 : 0];
    }
};

// Adds the pixels of a row's strokes that its intervals of the region cover, each stroke to the bin of its mean
// gradient, clamped to the last bin.
void addGradients(CStrokes strokes, std::span<const CGradientRleImageStrokeData> records, CStrokes intervals,
    CArray<std::int64_t>& histogram)
{
    // The histogram must not be empty: the upper bound would be -1, and std::clamp requires it not
    // to be below the lower one.
    const int last = histogram.Size() - 1;
    // Strokes that end before the first interval add nothing.
    std::size_t stroke = std::partition_point(strokes.begin(), strokes.end(), [&](CRleStroke s) {
        // Reads the first interval, so the caller must skip rows without any. The binary search
        // relies on strokes sorted by their ends.
        return s.End <= intervals[0].Start;
    }) - strokes.begin();
    for (std::size_t interval = 0; stroke < strokes.size() && interval < intervals.size();) {
        const CRleStroke s = strokes[stroke];
        const CRleStroke area = intervals[interval];
        // Records run parallel to the strokes, so one index serves both. The division truncates: a
        // value of 1000 over 3 pixels goes to bin 333, and 5000 over 10 pixels gives 500, which
        // lands in bin 399 of 400.
        const int bin = std::clamp(records[stroke].Value / s.Length(), 0, last);
        if (s.End > area.End) {
            // What is added is the number of covered pixels, not the gradient. A stroke [2, 12)
            // with intervals [0, 5) and [8, 20) adds 3, then 4, to the same bin.
            histogram[bin] += s.Start < area.End ? area.End - std::max(s.Start, area.Start) : 0;
            ++interval;
        } else {
            histogram[bin] += s.End > area.Start ? s.End - std::max(s.Start, area.Start) : 0;
            ++stroke;
        }
    }
}

} // namespace

// Adds to whatever the histogram already holds, so the caller passes zeroed bins for a fresh
// count.
void C::fillGradientHistogram(const CGradientRleImage& image, CArray<std::int64_t>& histogram) const
{
    Require(!histogram.IsEmpty(), "the gradient histogram has no bins");
    const IImage& bilevel = bilevelOf(image);
    const CGradientRleImageData& data = image.GetGradientRleImageData();
    const CPtr<const IRLEImageReader> reader = bilevel.GetRleReader();
    const CRect bounds = Region.GetBoundingRect();
    // The region may stick out above or below the image; only rows that the image has are read.
    for (int y = std::max(bounds.Top, 0), bottom = std::min(bounds.Bottom, bilevel.GetInfo().Height); y < bottom; ++y) {
        const CStrokes intervals = Region.GetStrokes(y);
        if (intervals.empty()) {
            continue;
        }
        const CRleLine line(*reader, y);
        addGradients(line.Get(), data.GetLine(y), intervals, histogram);
    }
}

// Computes central moments from the raw power sums in one pass over the bins. For bins {0, 2, 0,
// 2} the sums s0 to s4 are 4, 8, 20, 56 and 164, giving mean 2, variance 1, skewness 0 and
// kurtosis -2.
C::CHistogramMoments C::calculateMoments(const CArray<std::int64_t>& histogram)
{
    double s0 = 0;
    double s1 = 0;
    double s2 = 0;
    double s3 = 0;
    double s4 = 0;
    for (int i = 0; i < histogram.Size(); ++i) {
        double term = static_cast<double>(histogram[i]);
        s0 += term;
        // The product accumulates in term, so each line raises the power of i by one; the order of
        // these four lines matters.
        s1 += term *= i;
        s2 += term *= i;
        s3 += term *= i;
        s4 += term *= i;
    }
    CHistogramMoments moments;
    // Counts are whole numbers, so this catches the empty histogram, for which all four moments
    // stay 0.
    if (!(s0 > 1e-5)) {
        return moments;
    }
    moments.Mean = s1 / s0;
    const double q = s1 * s1 / s0;
    moments.Variance = (s2 - q) / s0;
    // With all pixels in one bin the variance is 0 and the two normalised moments would divide by
    // it; they stay 0.
    if (moments.Variance > 1e-5) {
        moments.Skewness = ((s3 - ((3 * s2 - (s1 + s1) * s1 / s0) * s1 / s0)) / s0) / std::pow(moments.Variance, 1.5);
        moments.Kurtosis =
            (((((s2 + s2 - q) * (3 * s1) / s0) - 4 * s3) * s1 / s0 + s4) / s0) / (moments.Variance * moments.Variance)
            - 3;
    }
    return moments;
}

void C::calculateMoments(bool isVertical) const
{
    const Scrivant::IDerivedPageImages& images = PageObjects.GetDerivedImages();
    CArray<std::int64_t> histogram(GradientBinsCount);
    fillGradientHistogram(
        isVertical ? images.GetVerticalGradientImage() : images.GetHorizontalGradientImage(), histogram);
    (isVertical ? VerticalMoments : HorizontalMoments) =
        std::make_unique<CHistogramMoments>(calculateMoments(histogram));
}

void C::calculateStrokeLengths(bool isVertical) const
{
    CPtr<const IImage> image = CutImage(PageObjects.GetDerivedImages().GetBwImage(), &Region, OutsideColor);
    // Works on a copy, because the region is shared with the other features and must keep its
    // place on the page. The copy moves to the origin so that its rows and columns match those of
    // the cut image.
    CPtr<IRegion> region = Region.Copy();
    const CRect bounds = region->GetBoundingRect();
    region->Offset(-bounds.Left, -bounds.Top);
    // Transposing both the image and the region turns columns into rows, so the same row walk
    // measures vertical runs. The region must already be at the origin, or its offsets would be
    // swapped as well.
    if (isVertical) {
        image = ApplyImageTransformer(image, L"Image.BWImageTransposingTransformer", nullptr, nullptr);
        region->Transpose();
    }
    const int resolution = image->GetInfo().Resolution();
    Require(resolution >= 1, "the resolution {} is below 1", resolution);
    CPieces pieces;
    const CPtr<const IRLEImageReader> reader = image->GetRleReader();
    for (int y = 0; y < image->GetInfo().Height; ++y) {
        const CRleLine line(*reader, y);
        pieces.AddRow(line.Get(), region->GetStrokes(y));
    }
    (isVertical ? VerticalStrokeLengths : HorizontalStrokeLengths) = std::make_unique<CAverageStrokeLengths>(
        CAverageStrokeLengths{pieces.Average(true, resolution), pieces.Average(false, resolution)});
}

// The member is set only once the calculation has succeeded, so after an exception it is still
// null and the next call tries again.
const C::CHistogramMoments& C::moments(bool isVertical) const
{
    if ((isVertical ? VerticalMoments : HorizontalMoments) == nullptr) {
        calculateMoments(isVertical);
    }
    return *(isVertical ? VerticalMoments : HorizontalMoments);
}

const C::CAverageStrokeLengths& C::strokeLengths(bool isVertical) const
{
    if ((isVertical ? VerticalStrokeLengths : HorizontalStrokeLengths) == nullptr) {
        calculateStrokeLengths(isVertical);
    }
    return *(isVertical ? VerticalStrokeLengths : HorizontalStrokeLengths);
}

double C::CalculateHHM(const C& c)
{
    return c.moments(false).Mean;
}

double C::CalculateHHVar(const C& c)
{
    return c.moments(false).Variance;
}

double C::CalculateHHS(const C& c)
{
    return c.moments(false).Skewness;
}

double C::CalculateHHK(const C& c)
{
    return c.moments(false).Kurtosis;
}

double C::CalculateVHM(const C& c)
{
    return c.moments(true).Mean;
}

double C::CalculateVHVar(const C& c)
{
    return c.moments(true).Variance;
}

double C::CalculateVHS(const C& c)
{
    return c.moments(true).Skewness;
}

double C::CalculateVHK(const C& c)
{
    return c.moments(true).Kurtosis;
}

namespace {

// How many holes the objects of the region's two gradient images, united, have: bin i counts those with i holes, the
// last those with as many or more.
CArray<int> holesHistogram(const Scrivant::IPageObjects& page, const IRegion& region)
{
    const Scrivant::IDerivedPageImages& images = page.GetDerivedImages();
    // Both images are cut by the same region, so they share one frame when united.
    const CPtr<IImage> vertical = CutImage(&bilevelOf(images.GetVerticalGradientImage()), &region, OutsideColor);
    const CPtr<IImage> horizontal = CutImage(&bilevelOf(images.GetHorizontalGradientImage()), &region, OutsideColor);
    const CPtr<IImage> united = UniteBwImages(vertical, horizontal);
    const CPtr<IObjectsExtraction> service = CreateObject<IObjectsExtraction>(L"Folion.ObjectsExtraction");
    const CPtr<const IObjectsExtractor> extractor = service->CreateExtractor(page.GetExtractionContext());
    Require(extractor != nullptr, "the objects extraction gave no extractor");
    const CPtr<const CExtractedObjects> objects = extractor->Extract(united, nullptr);
    Require(objects != nullptr, "the objects extraction gave no objects");
    CArray<int> histogram(HolesBinsCount);
    for (const CExtractedObject& object : objects->Objects) {
        // The clamp keeps the index inside the histogram: an object with 150 holes counts in bin
        // 99.
        ++histogram[std::clamp(object.HolesCount(), 0, HolesBinsCount - 1)];
    }
    return histogram;
}

// The median of the counts, bin i standing for [i - 0.5, i + 0.5) and its count spread evenly over it; 0 for none.
double interpolatedMedian(const CArray<int>& histogram)
{
    double half = 0;
    for (const int bin : histogram) {
        half += bin;
    }
    half *= 0.5;
    if (half == 0) {
        return 0;
    }
    for (int i = 0; i < histogram.Size(); ++i) {
        // The remainder is above 0 at each step, so an empty bin fails this test and is never
        // divided by.
        if (half <= histogram[i]) {
            return half / histogram[i] + i - 0.5;
        }
        half -= histogram[i];
    }
    // Not reached with non-negative counts, since the bins together hold twice the half.
    ThrowInternalError("the holes histogram has no median");
}

} // namespace

double C::CalculateHR(const C& c)
{
    return interpolatedMedian(holesHistogram(c.PageObjects, c.Region));
}

double C::CalculateAHBSL(const C& c)
{
    return c.strokeLengths(false).Black;
}

double C::CalculateAHWSL(const C& c)
{
    return c.strokeLengths(false).White;
}

double C::CalculateAVBSL(const C& c)
{
    return c.strokeLengths(true).Black;
}

double C::CalculateAVWSL(const C& c)
{
    return c.strokeLengths(true).White;
}

} // namespace Folion
