#pragma once

#include <Folion/Objects/Foundation.h>

namespace Folion {

// The "Geometric" group: an object's size in units of the resolution, and its elongation.
class CGeometricFeaturesCalculator {
public:
    // Each of the four must be at least 1.
    CGeometricFeaturesCalculator(int horzResolution, int vertResolution, int width, int height);

    static double CalculateW(const CGeometricFeaturesCalculator& c);
    static double CalculateH(const CGeometricFeaturesCalculator& c);
    static double CalculateE(const CGeometricFeaturesCalculator& c);
    static double CalculateLnE(const CGeometricFeaturesCalculator& c);
    static double CalculateHP(const CGeometricFeaturesCalculator& c);
    static double CalculateArea(const CGeometricFeaturesCalculator& c);

private:
    int HorzResolution;
    int VertResolution;
    int Width;
    int Height;
};

} // namespace Folion
