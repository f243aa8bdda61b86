/*
 * Helpers shared by the feature tests: SetOf builds the request, ValuesOf flattens the answer, and
 * CFakePageObjects supplies page objects whose image or resolution may be unusable.
 */
#pragma once

#include "RasterSupport.h"

#include <Folion/Features/FeaturesCalculator.h>

namespace Testing {

using namespace Folion;

// The values of the features as doubles.
inline std::vector<double> ValuesOf(const CObjectFeatures& features)
{
    // Visiting lets one helper serve both byte and double values; bytes widen to double exactly.
    return VisitValues(
        *features.GetFeaturesValues(), [](auto values) { return std::vector<double>(values.begin(), values.end()); });
}

// Names go in without a check, and the values come back in this order, so tests can compare by
// position.
inline CFeaturesSet SetOf(const std::wstring& group, const std::vector<std::wstring>& shortNames)
{
    CFeaturesSet set;
    for (const std::wstring& name : shortNames) {
        set.Add(CUnicodeString(group + L"_" + name));
    }
    return set;
}

// Page objects as a caller may give them, with any image and resolution.
class CFakePageObjects : public Scrivant::IPageObjects {
public:
    CFakePageObjects(const Image::IImage* image, int resolution) :
        image(image), resolution(resolution), real(image != nullptr ? Scrivant::CreatePageObjects(image) : nullptr)
    {}

    const Image::IImage* GetPageImage() const override { return image; }
    int GetResolution() const override { return resolution; }
    // Needs an image: real is null without one.
    const Scrivant::IDerivedPageImages& GetDerivedImages() const override { return real->GetDerivedImages(); }
    const CExtractionContext* GetExtractionContext() const override { return real->GetExtractionContext(); }

private:
    CPtr<const Image::IImage> image;
    int resolution;
    CPtr<Scrivant::IPageObjects> real;
};

} // namespace Testing
