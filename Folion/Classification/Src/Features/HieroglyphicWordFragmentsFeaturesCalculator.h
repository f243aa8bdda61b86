#pragma once

#include <Folion/Objects/RasterObjects.h>

namespace Folion {

// The "HieroglyphicWordFragmentUChar" group: bytes of a CJK word fragment in scaled integer arithmetic. Each feature
// is one MulDiv: a zero divisor or a result that does not fit gives 255. The products of the arguments are 32-bit
// and wrap.
class CHieroglyphicWordFragmentsUCharFeaturesCalculator {
public:
    // The black count must be at least 1 and the rectangle's area positive.
    CHieroglyphicWordFragmentsUCharFeaturesCalculator(
        const CSRect& rect, const CRasterProperties& properties, int resolution);

    static unsigned char CalculateE(const CHieroglyphicWordFragmentsUCharFeaturesCalculator& c);
    static unsigned char CalculateASW(const CHieroglyphicWordFragmentsUCharFeaturesCalculator& c);
    static unsigned char CalculateRASW(const CHieroglyphicWordFragmentsUCharFeaturesCalculator& c);
    static unsigned char CalculateRBC(const CHieroglyphicWordFragmentsUCharFeaturesCalculator& c);
    static unsigned char CalculateRSC(const CHieroglyphicWordFragmentsUCharFeaturesCalculator& c);
    static unsigned char CalculateSIL(const CHieroglyphicWordFragmentsUCharFeaturesCalculator& c);
    static unsigned char CalculateSPL(const CHieroglyphicWordFragmentsUCharFeaturesCalculator& c);
    static unsigned char CalculateSPS(const CHieroglyphicWordFragmentsUCharFeaturesCalculator& c);
    static unsigned char CalculateBPS(const CHieroglyphicWordFragmentsUCharFeaturesCalculator& c);
    static unsigned char CalculateRAWSW(const CHieroglyphicWordFragmentsUCharFeaturesCalculator& c);
    static unsigned char CalculateRVSC(const CHieroglyphicWordFragmentsUCharFeaturesCalculator& c);
    static unsigned char CalculateSR(const CHieroglyphicWordFragmentsUCharFeaturesCalculator& c);
    static unsigned char CalculateRAVSW(const CHieroglyphicWordFragmentsUCharFeaturesCalculator& c);
    static unsigned char CalculateRMSL(const CHieroglyphicWordFragmentsUCharFeaturesCalculator& c);
    static unsigned char CalculateSLR(const CHieroglyphicWordFragmentsUCharFeaturesCalculator& c);
    static unsigned char CalculateRP(const CHieroglyphicWordFragmentsUCharFeaturesCalculator& c);
    static unsigned char CalculateRHC(const CHieroglyphicWordFragmentsUCharFeaturesCalculator& c);
    static unsigned char CalculateRHCExt(const CHieroglyphicWordFragmentsUCharFeaturesCalculator& c);
    static unsigned char CalculateRHToSC(const CHieroglyphicWordFragmentsUCharFeaturesCalculator& c);
    static unsigned char CalculateRHToSCExt(const CHieroglyphicWordFragmentsUCharFeaturesCalculator& c);
    static unsigned char CalculateHToSR(const CHieroglyphicWordFragmentsUCharFeaturesCalculator& c);
    static unsigned char CalculateHToSRv1(const CHieroglyphicWordFragmentsUCharFeaturesCalculator& c);
    static unsigned char CalculateHToBR(const CHieroglyphicWordFragmentsUCharFeaturesCalculator& c);
    static unsigned char CalculateHToBRv1(const CHieroglyphicWordFragmentsUCharFeaturesCalculator& c);
    static unsigned char CalculateACHSW(const CHieroglyphicWordFragmentsUCharFeaturesCalculator& c);
    static unsigned char CalculateACHSWv1(const CHieroglyphicWordFragmentsUCharFeaturesCalculator& c);
    static unsigned char CalculateW(const CHieroglyphicWordFragmentsUCharFeaturesCalculator& c);
    static unsigned char CalculateH(const CHieroglyphicWordFragmentsUCharFeaturesCalculator& c);

private:
    int R;
    int B;
    int HSC;
    int VSC;
    int WHC;
    int MSL;
    int w;
    int h;
    int A;

    int maxSide() const { return std::max(w, h); }
    int minStrokes() const { return std::min(HSC, VSC); }
    // The features that take the mean stroke away from the height give 255 without strokes.
    bool hasStrokes() const { return HSC != 0; }
    // h - B / HSC, the quotient rounded half away from zero.
    int heightLessMeanStroke() const;
};

} // namespace Folion
