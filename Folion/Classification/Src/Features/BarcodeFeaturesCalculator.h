#pragma once

#include <Folion/Objects/Foundation.h>
#include <Image/Image.h>
#include <Image/Region.h>

namespace Folion {

// The "Barcode" group: how regular the lengths of black strokes and white runs are inside a region's bounding
// rectangle, along rows (horizontal) and along columns (vertical). A run counts when a neighbouring row repeats it.
// The runs' histogram gives peaks, which are thinned to a chain of decreasing peaks and to the peaks near multiples
// of the first one; the features are the numbers of peaks and the dispersions of the distances between them. A
// direction is computed on first use, for the rest of the call.
class CBarcodeFeaturesCalculator {
public:
    struct CStrokeHistogramData {
        // Bin L: the confirmed runs of L pixels.
        CArray<int> Histogram;
        CArray<int> Peaks;
        CArray<int> DecreasingPeaks;
        CArray<int> FilteredPeaks;
        CArray<int> DecreasingPeaksDistances;
        CArray<int> FilteredPeaksDistances;
    };

    // Both are required.
    CBarcodeFeaturesCalculator(const Image::IImage* pageImage, const Image::IRegion* region);

    static double CalculateHB_DP_Disp(const CBarcodeFeaturesCalculator& c);
    static double CalculateHB_B3_DP_Disp(const CBarcodeFeaturesCalculator& c);
    static double CalculateHB_DP_C(const CBarcodeFeaturesCalculator& c);
    static double CalculateHB_FP_Disp(const CBarcodeFeaturesCalculator& c);
    static double CalculateHB_B3_FP_Disp(const CBarcodeFeaturesCalculator& c);
    static double CalculateHB_FP_C(const CBarcodeFeaturesCalculator& c);
    static double CalculateHW_DP_Disp(const CBarcodeFeaturesCalculator& c);
    static double CalculateHW_B3_DP_Disp(const CBarcodeFeaturesCalculator& c);
    static double CalculateHW_DP_C(const CBarcodeFeaturesCalculator& c);
    static double CalculateHW_FP_Disp(const CBarcodeFeaturesCalculator& c);
    static double CalculateHW_B3_FP_Disp(const CBarcodeFeaturesCalculator& c);
    static double CalculateHW_FP_C(const CBarcodeFeaturesCalculator& c);
    static double CalculateVB_DP_Disp(const CBarcodeFeaturesCalculator& c);
    static double CalculateVB_B3_DP_Disp(const CBarcodeFeaturesCalculator& c);
    static double CalculateVB_DP_C(const CBarcodeFeaturesCalculator& c);
    static double CalculateVB_FP_Disp(const CBarcodeFeaturesCalculator& c);
    static double CalculateVB_B3_FP_Disp(const CBarcodeFeaturesCalculator& c);
    static double CalculateVB_FP_C(const CBarcodeFeaturesCalculator& c);
    static double CalculateVW_DP_Disp(const CBarcodeFeaturesCalculator& c);
    static double CalculateVW_B3_DP_Disp(const CBarcodeFeaturesCalculator& c);
    static double CalculateVW_DP_C(const CBarcodeFeaturesCalculator& c);
    static double CalculateVW_FP_Disp(const CBarcodeFeaturesCalculator& c);
    static double CalculateVW_B3_FP_Disp(const CBarcodeFeaturesCalculator& c);
    static double CalculateVW_FP_C(const CBarcodeFeaturesCalculator& c);
    static double CalculateH_DP_Disp(const CBarcodeFeaturesCalculator& c);
    static double CalculateH_B5_DP_Disp(const CBarcodeFeaturesCalculator& c);
    static double CalculateH_FP_Disp(const CBarcodeFeaturesCalculator& c);
    static double CalculateH_B5_FP_Disp(const CBarcodeFeaturesCalculator& c);
    static double CalculateV_DP_Disp(const CBarcodeFeaturesCalculator& c);
    static double CalculateV_B5_DP_Disp(const CBarcodeFeaturesCalculator& c);
    static double CalculateV_FP_Disp(const CBarcodeFeaturesCalculator& c);
    static double CalculateV_B5_FP_Disp(const CBarcodeFeaturesCalculator& c);

    // A neighbouring row confirms a run that it repeats within this many pixels at either end.
    static constexpr int Tolerance = 1;

    // The steps, on plain arrays.
    // The lines are rows top to bottom - 1 of the reader, clipped to left < x and scanned up to right.
    static void fillStrokeLengthHistograms(const Image::IRLEImageReader& reader, const CRect& rect,
        CArray<int>& blackHistogram, CArray<int>& whiteHistogram);
    static void findPeaks(const CArray<int>& histogram, CArray<int>& peaks);
    static void removeWeakPeaks(CArray<int>& peaks, const CArray<int>& histogram);
    static void findDecreasingPeaks(const CArray<int>& peaks, const CArray<int>& histogram, CArray<int>& decreasing);
    static void findFilteredPeaks(const CArray<int>& decreasingPeaks, CArray<int>& filteredPeaks);
    static void calculateDistances(const CArray<int>& positions, CArray<int>& distances);
    // -1 for no distances or fewer than bestCount; a bestCount of -1 takes them all.
    static double calculateDispersion(const CArray<int>& distances, int bestCount);
    // Keeps the `count` consecutive sorted distances with the least ratio of the last to the first.
    static void selectBestDistances(CArray<int>& distances, int count);

private:
    enum TRecord { HorizontalBlack, HorizontalWhite, VerticalBlack, VerticalWhite };

    CPtr<const Image::IImage> PageImage;
    CPtr<const Image::IRegion> Region;
    mutable std::unique_ptr<CStrokeHistogramData> records[4];

    const CStrokeHistogramData& record(TRecord which) const;
    void calculateDirectionData(bool isVertical) const;
    static double combinedDispersion(
        const CStrokeHistogramData& black, const CStrokeHistogramData& white, bool isFiltered, int bestCount);
    double combined(bool isVertical, bool isFiltered, int bestCount) const;
};

} // namespace Folion
