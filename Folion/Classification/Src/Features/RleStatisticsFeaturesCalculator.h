#pragma once

#include <Folion/Objects/RasterObjects.h>

namespace Folion {

// The "RLEStatistics" group: statistics of a bilevel object image's rows and of its connected components. The row
// statistics and the count of diagonal contacts are made on first use and kept for the calculator's life, which is
// one call.
class CRleStatisticsFeaturesCalculator {
public:
    // The image must be there with resolutions of at least 1, and the object's information too.
    CRleStatisticsFeaturesCalculator(const Image::IImage* image, const CRasterObjectInfo* objectInfo);

    // The longest white gap between two strokes of one row; 0 without a row of two strokes.
    int GetMaxHorzWhiteStrokeLength() const;

    static double CalculateMeanCCW(const CRleStatisticsFeaturesCalculator& c);
    static double CalculateVarCCW(const CRleStatisticsFeaturesCalculator& c);
    static double CalculateMeanCCH(const CRleStatisticsFeaturesCalculator& c);
    static double CalculateVarCCH(const CRleStatisticsFeaturesCalculator& c);
    static double CalculateOverlapCCArea(const CRleStatisticsFeaturesCalculator& c);
    static double CalculateHStrokes1Bin(const CRleStatisticsFeaturesCalculator& c);
    static double CalculateHStrokes2Bin(const CRleStatisticsFeaturesCalculator& c);
    static double CalculateHStrokes3Bin(const CRleStatisticsFeaturesCalculator& c);
    static double CalculateStrokesProfile1Bin(const CRleStatisticsFeaturesCalculator& c);
    static double CalculateStrokesProfile2Bin(const CRleStatisticsFeaturesCalculator& c);
    static double CalculateStrokesProfile3Bin(const CRleStatisticsFeaturesCalculator& c);
    static double CalculateBlack1Deviation(const CRleStatisticsFeaturesCalculator& c);
    static double CalculateBlack2Deviation(const CRleStatisticsFeaturesCalculator& c);
    static double CalculateStrokes1Deviation(const CRleStatisticsFeaturesCalculator& c);
    static double CalculateStrokes2Deviation(const CRleStatisticsFeaturesCalculator& c);
    static double CalculateChessSquares(const CRleStatisticsFeaturesCalculator& c);

private:
    CPtr<const Image::IImage> ObjectImage;
    CPtr<const CRasterObjectInfo> ObjectInfo;
    // Entry L: the strokes of length L, the lengths capped at half the width.
    mutable CArray<int> StrokeLengthHistogram;
    mutable CArray<int> RowStrokeCounts;
    mutable CArray<int> RowBlackCounts;
    mutable int ChessSquaresCount = -1;

    const CArray<int>& rowBlackCounts() const;
    const CArray<int>& rowStrokeCounts() const;
    const CArray<int>& strokeLengthHistogram() const;
    void buildRowStatistics() const;
    int countChessSquares() const;
    static double calculateVariance(const CArray<int>& values);
    double meanSize(bool isHeight) const;
    double sizeVariance(bool isHeight) const;
    double histogramPart(int part) const;
    double profileBand(int band) const;
    static double deviation(const CArray<int>& values, int lag, int divisor);
};

} // namespace Folion
