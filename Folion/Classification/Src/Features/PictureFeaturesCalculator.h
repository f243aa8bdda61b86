#pragma once

#include <Folion/Objects/PageObjects.h>

namespace Folion {

// The "Picture" group: a page region told by the page's gradient images and by its bilevel image. The moments of the
// gradient histograms and the average run lengths are computed on first use, for the rest of the call; the holes
// ratio on every use.
class CPictureFeaturesCalculator {
public:
    struct CHistogramMoments {
        double Mean = 0;
        double Variance = 0;
        double Skewness = 0;
        // Excess kurtosis: 3 is taken away.
        double Kurtosis = 0;
    };
    // In pixels divided by the resolution.
    struct CAverageStrokeLengths {
        double Black = 0;
        double White = 0;
    };

    CPictureFeaturesCalculator(const Image::IRegion& region, const Scrivant::IPageObjects& pageObjects) :
        Region(region), PageObjects(pageObjects)
    {}

    static double CalculateHHM(const CPictureFeaturesCalculator& c);
    static double CalculateHHVar(const CPictureFeaturesCalculator& c);
    static double CalculateHHS(const CPictureFeaturesCalculator& c);
    static double CalculateHHK(const CPictureFeaturesCalculator& c);
    static double CalculateVHM(const CPictureFeaturesCalculator& c);
    static double CalculateVHVar(const CPictureFeaturesCalculator& c);
    static double CalculateVHS(const CPictureFeaturesCalculator& c);
    static double CalculateVHK(const CPictureFeaturesCalculator& c);
    static double CalculateHR(const CPictureFeaturesCalculator& c);
    static double CalculateAHBSL(const CPictureFeaturesCalculator& c);
    static double CalculateAHWSL(const CPictureFeaturesCalculator& c);
    static double CalculateAVBSL(const CPictureFeaturesCalculator& c);
    static double CalculateAVWSL(const CPictureFeaturesCalculator& c);

    // The region's pixels in gradient strokes, by the stroke's mean gradient: values from histogram.Size() - 1 up
    // share the last bin, those below 1 the first.
    void fillGradientHistogram(const CGradientRleImage& image, CArray<std::int64_t>& histogram) const;
    static CHistogramMoments calculateMoments(const CArray<std::int64_t>& histogram);

private:
    const Image::IRegion& Region;
    const Scrivant::IPageObjects& PageObjects;
    mutable std::unique_ptr<CHistogramMoments> HorizontalMoments;
    mutable std::unique_ptr<CHistogramMoments> VerticalMoments;
    mutable std::unique_ptr<CAverageStrokeLengths> HorizontalStrokeLengths;
    mutable std::unique_ptr<CAverageStrokeLengths> VerticalStrokeLengths;

    const CHistogramMoments& moments(bool isVertical) const;
    const CAverageStrokeLengths& strokeLengths(bool isVertical) const;
    void calculateMoments(bool isVertical) const;
    void calculateStrokeLengths(bool isVertical) const;
};

} // namespace Folion
