/*
 * Computes the values of a feature set by sending each feature to a calculator built for the
 * object at hand. The public methods prepare the calculators; calculateAll then creates a value
 * array in the order of the set, while fillValues writes chosen positions of an array the caller
 * owns. Where several calculators are in play, the group name of the feature decides between them.
 */
#include "BarcodeFeaturesCalculator.h"
#include "GeometricFeaturesCalculator.h"
#include "HieroglyphicWordFragmentsFeaturesCalculator.h"
#include "PictureFeaturesCalculator.h"
#include "RasterFeaturesCalculator.h"
#include "RleStatisticsFeaturesCalculator.h"

#include <Folion/Core/FeatureInfo.h>
#include <Folion/Features/FeaturesCalculator.h>

#include <cstring>

namespace Folion {

namespace {

// Arrays rather than pointers, so that isOfGroup can deduce their length from the type.
constexpr wchar_t GeometricGroup[] = L"Geometric";
constexpr wchar_t RasterGroup[] = L"Raster";

// Whole and exact. The group's length is known here, so the lengths decide most comparisons, and the characters
// are compared without a call of the library, which cost more than the comparing for every feature of an object.
template<std::size_t Size>
bool isOfGroup(const CFeatureInfo& info, const wchar_t (&group)[Size])
{
    const std::wstring_view name = info.GetGroupName().View();
    // Size includes the closing zero, so L"Raster" has Size 7 and 6 characters are compared. The
    // length test must come first, or memcmp could read past a shorter name. memcmp counts bytes,
    // hence the sizeof.
    return name.size() == Size - 1 && std::memcmp(name.data(), group, sizeof(group) - sizeof(wchar_t)) == 0;
}

// The value type and the calculator's static type together select the function, so both must be
// those the feature was declared with.
template<class T, class Calculator>
T calculate(const CFeatureInfo& info, const Calculator& calculator)
{
    return info.GetCalculateFunction<T, Calculator>().Calculate(calculator);
}

// The values of all features of the set, value i by calculateOne(entry of name i).
template<class T, class CalculateOne>
CObjectFeatures calculateAll(const CFeaturesSet& set, const wchar_t* valuesClass, CalculateOne calculateOne)
{
    // The class name has to fit T, as the buffer is written as an array of T: the double name for
    // double, the UChar one for unsigned char.
    const CPtr<ISimpleFeaturesValues<T>> values = CreateObject<ISimpleFeaturesValues<T>>(valuesClass);
    values->SetSize(set.Size());
    T* buffer = values->GetBuffer();
    for (int index = 0; index < set.Size(); ++index) {
        buffer[index] = calculateOne(*set.GetFeatureInfo(index));
    }
    return CObjectFeatures(values, set);
}

CObjectFeatures calculateAll(const CFeaturesSet& set, auto calculateOne)
{
    return calculateAll<double>(set, L"Folion.DoubleSimpleFeaturesValues", calculateOne);
}

// The geometric and raster features go to their calculators, any other to the entry's own group.
template<class Own>
auto byGroup(const CGeometricFeaturesCalculator& geometric, const CRasterFeaturesCalculator& raster, const Own& own)
{
    // Captures by reference, so the three calculators must outlive the returned function. The
    // callers keep them as locals while calculateAll runs.
    return [&](const CFeatureInfo& info) {
        if (isOfGroup(info, GeometricGroup)) {
            return calculate<double>(info, geometric);
        }
        if (isOfGroup(info, RasterGroup)) {
            return calculate<double>(info, raster);
        }
        return calculate<double>(info, own);
    };
}

// Writes the listed positions and leaves the others as they are; if a position is listed twice,
// the later item wins. An item is checked just before its own write, so values ahead of a bad item
// are already stored. The array must have its size beforehand.
template<class Calculator>
void fillValues(const Calculator& calculator, const CArray<CFeaturesCalculator::CFeatureInfoAndIndex>& items,
    ISimpleFeaturesValues<double>& values)
{
    double* buffer = values.GetBuffer();
    for (const CFeaturesCalculator::CFeatureInfoAndIndex& item : items) {
        Require(item.Info != nullptr, "no feature is given for the position {}", item.Index);
        RequireIndex(item.Index, values.Size());
        buffer[item.Index] = calculate<double>(*item.Info, calculator);
    }
}

// One resolution serves both axes here, unlike the handwriting features, which take the image's
// two separately.
CGeometricFeaturesCalculator geometricOf(const CExtendedRasterProperties& properties, int resolution)
{
    return {resolution, resolution, properties.Width, properties.Height};
}

} // namespace

CObjectFeatures CFeaturesCalculator::Calculate(
    const CFeaturesSet& set, const Image::IRegion& region, const Scrivant::IPageObjects& pageObjects) const
{
    const CPictureFeaturesCalculator picture(region, pageObjects);
    return calculateAll(set, [&](const CFeatureInfo& info) { return calculate<double>(info, picture); });
}

CObjectFeatures CFeaturesCalculator::Calculate(
    const CFeaturesSet& set, const CExtendedRasterProperties& properties, int resolution) const
{
    const CGeometricFeaturesCalculator geometric = geometricOf(properties, resolution);
    const CRasterFeaturesCalculator raster(properties);
    return calculateAll(set, [&](const CFeatureInfo& info) {
        // Whatever is not geometric is taken for a raster feature, so the set must hold no third
        // group.
        return isOfGroup(info, GeometricGroup) ? calculate<double>(info, geometric) : calculate<double>(info, raster);
    });
}

CObjectFeatures CFeaturesCalculator::CalculateHandwritingFeatures(
    const CFeaturesSet& set, const CRasterObjectInfo* objectInfo, const Image::IImage* image) const
{
    Require(image != nullptr, "the image is null");
    Require(objectInfo != nullptr, "the raster object information is null");
    const CRleStatisticsFeaturesCalculator statistics(image, objectInfo);
    const Image::CImageInfo& info = image->GetInfo();
    const CGeometricFeaturesCalculator geometric(info.XResolution, info.YResolution, info.Width, info.Height);
    CExtendedRasterProperties properties;
    properties.Width = info.Width;
    properties.Height = info.Height;
    // This call does not touch Rcc or the longest white stroke, so they are set apart below, the
    // latter from the statistics. The raster calculator is built after that, when the properties
    // are complete.
    properties.SetRasterProperties(objectInfo->Properties);
    properties.Rcc = static_cast<std::int16_t>(objectInfo->Components.Size());
    properties.MaxHorzWhiteStrokeLength = static_cast<std::int16_t>(statistics.GetMaxHorzWhiteStrokeLength());
    const CRasterFeaturesCalculator raster(properties);
    return calculateAll(set, byGroup(geometric, raster, statistics));
}

CObjectFeatures CFeaturesCalculator::CalculateBarcodeFeatures(const CFeaturesSet& set,
    const CExtendedRasterProperties& properties, const Image::IRegion* region,
    const Scrivant::IPageObjects* pageObjects) const
{
    Require(pageObjects != nullptr, "the page objects are null");
    const CGeometricFeaturesCalculator geometric = geometricOf(properties, pageObjects->GetResolution());
    const CRasterFeaturesCalculator raster(properties);
    // Its constructor checks the page image and the region, even for a set without barcode
    // features. The histograms wait until a barcode feature is asked for, so an unused calculator
    // costs little.
    const CBarcodeFeaturesCalculator barcode(pageObjects->GetPageImage(), region);
    return calculateAll(set, byGroup(geometric, raster, barcode));
}

CObjectFeatures CFeaturesCalculator::CalculateCjkWordForWordFragmentsClassifierFeatures(
    const CFeaturesSet& set, const CSRect& rect, const CRasterProperties& properties, int resolution) const
{
    const CHieroglyphicWordFragmentsUCharFeaturesCalculator hieroglyphic(rect, properties, resolution);
    return calculateAll<unsigned char>(set, L"Folion.UCharSimpleFeaturesValues",
        [&](const CFeatureInfo& info) { return calculate<unsigned char>(info, hieroglyphic); });
}

// This and the two methods below do no group test: the caller has to sort the items by group
// beforehand and may fill one array through several calls.
void CFeaturesCalculator::CalculateGeometricalFeatures(const CExtendedRasterProperties& properties, int resolution,
    const CArray<CFeatureInfoAndIndex>& items, ISimpleFeaturesValues<double>& values) const
{
    fillValues(geometricOf(properties, resolution), items, values);
}

void CFeaturesCalculator::CalculateRasterFeatures(const CExtendedRasterProperties& properties,
    const CArray<CFeatureInfoAndIndex>& items, ISimpleFeaturesValues<double>& values) const
{
    fillValues(CRasterFeaturesCalculator(properties), items, values);
}

void CFeaturesCalculator::CalculateRleStatisticsFeatures(const Image::IImage* image,
    const CRasterObjectInfo* objectInfo, const CArray<CFeatureInfoAndIndex>& items,
    ISimpleFeaturesValues<double>& values) const
{
    fillValues(CRleStatisticsFeaturesCalculator(image, objectInfo), items, values);
}

} // namespace Folion
