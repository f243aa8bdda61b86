#pragma once

#include <Folion/Core/ObjectFeatures.h>
#include <Folion/Features/ExtendedRasterProperties.h>
#include <Folion/Objects/PageObjects.h>

namespace Folion {

// Computes the features of a set, in its order, from what a caller knows of a page object. Every name of the set must
// be a feature of the catalogue, of a group that the operation serves; anything else is an internal error, as is an
// argument that a group cannot work with (a null image, a resolution or a size below 1, no black pixel where a group
// divides by their count). The calculator keeps nothing between calls, and any number of threads may use it, each
// with its own sets and raster objects.
class BSL_EXPORT CFeaturesCalculator {
public:
    // A registered feature and the position of its value in a caller's buffer.
    struct CFeatureInfoAndIndex {
        const CFeatureInfo* Info = nullptr;
        int Index = 0;
    };

    // "Picture" features of a page region.
    CObjectFeatures Calculate(
        const CFeaturesSet& set, const Image::IRegion& region, const Scrivant::IPageObjects& pageObjects) const;
    // "Geometric" and "Raster" features.
    CObjectFeatures Calculate(
        const CFeaturesSet& set, const CExtendedRasterProperties& properties, int resolution) const;
    // "Geometric", "Raster" and "RLEStatistics" features of a handwritten object's image.
    CObjectFeatures CalculateHandwritingFeatures(
        const CFeaturesSet& set, const CRasterObjectInfo* objectInfo, const Image::IImage* image) const;
    // "Geometric", "Raster" and "Barcode" features of a page region.
    CObjectFeatures CalculateBarcodeFeatures(const CFeaturesSet& set, const CExtendedRasterProperties& properties,
        const Image::IRegion* region, const Scrivant::IPageObjects* pageObjects) const;
    // "HieroglyphicWordFragmentUChar" features, one byte each.
    CObjectFeatures CalculateCjkWordForWordFragmentsClassifierFeatures(
        const CFeaturesSet& set, const CSRect& rect, const CRasterProperties& properties, int resolution) const;

    // The partial fillers write the listed features of their group at their positions and touch nothing else;
    // a position outside the values is an internal error.
    void CalculateGeometricalFeatures(const CExtendedRasterProperties& properties, int resolution,
        const CArray<CFeatureInfoAndIndex>& items, ISimpleFeaturesValues<double>& values) const;
    void CalculateRasterFeatures(const CExtendedRasterProperties& properties, const CArray<CFeatureInfoAndIndex>& items,
        ISimpleFeaturesValues<double>& values) const;
    void CalculateRleStatisticsFeatures(const Image::IImage* image, const CRasterObjectInfo* objectInfo,
        const CArray<CFeatureInfoAndIndex>& items, ISimpleFeaturesValues<double>& values) const;
};

} // namespace Folion
