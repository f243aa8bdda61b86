#pragma once

// Bodies and preprocessors whose answers the tests set and whose calls they watch. Registered by name, so that
// archives and XML can hold them.

#include "ImageSupport.h"

#include <Folion/ImageModels/ImageClassifierBody.h>
#include <Folion/ImageModels/ImagePreprocessor.h>

#include <ModelXml.h>

namespace Testing {

using namespace Folion;

// What the fake bodies of a test were asked.
struct CBodyJournal {
    std::vector<int> BatchSizes;
    std::vector<CRleImageWithPadding> RleImages;
    std::vector<CPtr<const Image::IImage>> Images;
    int Answered = 0;

    static CBodyJournal& Get()
    {
        static CBodyJournal journal;
        return journal;
    }
    static void Clear() { Get() = {}; }
};

// Answers the n-th sample with Answers[n % size], or, without answers, with (n, 10 n). Valid unless Invalid is set.
class CFakeBody : public IImageClassifierBody {
public:
    CArray<CFloatVector> Answers;
    int BatchSize = 0;
    bool Invalid = false;

    void EstimateProbabilities(
        const CPointerArray<CArray<CPtr<const Image::IImage>>>& samples, CArray<CFloatVector>& result) const override
    {
        CBodyJournal::Get().BatchSizes.push_back(samples.Size());
        for (const auto& sample : samples) {
            CBodyJournal::Get().Images.insert(CBodyJournal::Get().Images.end(), sample->begin(), sample->end());
            result.Add(answer());
        }
    }
    void EstimateProbabilities(const CArray<CRleImageWithPadding>& images, CArray<CFloatVector>& result) const override
    {
        CBodyJournal::Get().BatchSizes.push_back(images.Size());
        for (const CRleImageWithPadding& image : images) {
            CBodyJournal::Get().RleImages.push_back(image);
            result.Add(answer());
        }
    }
    bool IsValid() const override { return !Invalid; }
    int GetBatchSize() const override { return BatchSize; }

    void Serialize(CArchive& archive) override { archive.Serialize(Answers, BatchSize, Invalid); }
    void DoStore(CXMLElement& element) const override { SetAttributeValue(element, L"BatchSize", BatchSize); }
    void DoLoad(const CXMLElement& element) override { BatchSize = OptionalAttribute(element, L"BatchSize", 0); }

private:
    CFloatVector answer() const
    {
        const int n = CBodyJournal::Get().Answered++;
        return Answers.IsEmpty() ? CFloatVector{double(n), 10. * n} : Answers[n % Answers.Size()];
    }
};

// Of the RLE kind: a margin of one pixel on every side, and two more at the left.
class CMarginPreprocessor : public IImageToRleImageWithPaddingPreprocessor {
public:
    CRleImageWithPadding PreprocessRleImage(
        const CRLEImage& image, Image::ICompoundCoordinatesConverter*) const override
    {
        return CRleImageWithPadding(image, 3, 1, 1, 1);
    }
    void Serialize(CArchive& archive) override { archive.SerializeVersion(0); }
    void DoStore(CXMLElement&) const override {}
    void DoLoad(const CXMLElement&) override {}
};

// Not of the RLE kind: turns every image into a white 2 x 2 image.
class CPlainPreprocessor : public IImagePreprocessor {
public:
    CPtr<const Image::IImage> Preprocess(const Image::IImage*, Image::ICompoundCoordinatesConverter*) const override
    {
        return CPixels::Make(2, 2, [](int, int) { return 0; }).ToImage();
    }
    void Serialize(CArchive& archive) override { archive.SerializeVersion(0); }
    void DoStore(CXMLElement&) const override {}
    void DoLoad(const CXMLElement&) override {}
};

inline CPtr<CFakeBody> FakeBody(CArray<CFloatVector> answers, int batchSize = 0)
{
    auto body = New<CFakeBody>();
    body->Answers = std::move(answers);
    body->BatchSize = batchSize;
    return body;
}

} // namespace Testing
