#pragma once

#include <Folion/Features/ExtendedRasterProperties.h>

namespace Folion {

// The "Raster" group: the raster counters of an object, raw or divided by its size. A zero divisor is an internal
// error, and so is a longest white stroke that was not measured.
class CRasterFeaturesCalculator : public CExtendedRasterProperties {
public:
    explicit CRasterFeaturesCalculator(const CExtendedRasterProperties& properties) :
        CExtendedRasterProperties(properties)
    {}

    static double CalculateHSC(const CRasterFeaturesCalculator& c);
    static double CalculateHSCdivH(const CRasterFeaturesCalculator& c);
    static double CalculateHSCdivW(const CRasterFeaturesCalculator& c);
    static double CalculateVSC(const CRasterFeaturesCalculator& c);
    static double CalculateVSCdivH(const CRasterFeaturesCalculator& c);
    static double CalculateVSCdivW(const CRasterFeaturesCalculator& c);
    static double CalculateBC(const CRasterFeaturesCalculator& c);
    static double CalculateBCdivA(const CRasterFeaturesCalculator& c);
    static double CalculateLnBCdivA(const CRasterFeaturesCalculator& c);
    static double CalculateWHC(const CRasterFeaturesCalculator& c);
    static double CalculateWHCdivE(const CRasterFeaturesCalculator& c);
    static double CalculateMaxHSL(const CRasterFeaturesCalculator& c);
    static double CalculateMaxHSLdivH(const CRasterFeaturesCalculator& c);
    static double CalculateMaxHSLdivW(const CRasterFeaturesCalculator& c);
    static double CalculateMaxHWSL(const CRasterFeaturesCalculator& c);
    static double CalculateMaxHWSLdivW(const CRasterFeaturesCalculator& c);
    static double CalculateRHSCdivRCC(const CRasterFeaturesCalculator& c);
    static double CalculateRVSCdivRCC(const CRasterFeaturesCalculator& c);
};

} // namespace Folion
