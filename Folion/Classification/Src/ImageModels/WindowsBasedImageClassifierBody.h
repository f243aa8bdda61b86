#pragma once

#include <Folion/ImageModels/ImageClassifierBody.h>

namespace Folion {

// A body for images wider than what its inner body takes, such as text lines: it spreads windows of a fixed size
// over each image's width, lets the inner body classify all windows of the call together, and gives each image the
// mean of its windows' vectors. Every image must have the windows' height, margins included.
class CWindowsBasedRleImageClassifierBody : public IImageClassifierBody {
public:
    // Each sample is exactly one bilevel image.
    void EstimateProbabilities(
        const CPointerArray<CArray<CPtr<const Image::IImage>>>& samples, CArray<CFloatVector>& result) const override;
    // The result is emptied first.
    void EstimateProbabilities(const CArray<CRleImageWithPadding>& images, CArray<CFloatVector>& result) const override;
    bool IsValid() const override;
    int GetBatchSize() const override;
    CSize GetWindowSize() const { return {windowWidth, windowHeight}; }

    void Serialize(CArchive& archive) override;
    void DoStore(CXMLElement& element) const override;
    void DoLoad(const CXMLElement& element) override;

private:
    int windowHeight = 0;
    int windowWidth = 0;
    int maxWindowsCount = 0;
    CPtr<IImageClassifierBody> windowClassifier;

    void cutWindows(const CRleImageWithPadding& image, CArray<CRleImageWithPadding>& windows) const;
    void placeWindows(int start, int end, int count, CArray<CRect>& rects) const;
};

} // namespace Folion
