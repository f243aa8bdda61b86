/*
 * Images become windows, windows become probability vectors, and the vectors are averaged back
 * into one result per image. The sample overload only unwraps its images and hands them to the
 * padded-image overload, which does the work. There cutWindows appends the windows of all images
 * to one flat array, and a parallel array of counts is the only record of which windows belong to
 * which image. Both ways of reading a body end with IsValid, on which the estimating code relies.
 */
#include "BodyBatches.h"
#include "RecordVersion.h"
#include "WindowsBasedImageClassifierBody.h"

#include <Toolset/ImageWrapper.h>
#include <Toolset/RleImagesCutter.h>

#include <ModelXml.h>

namespace Folion {

namespace {

const auto registration = RegisterClass<CWindowsBasedRleImageClassifierBody>(
    L"Folion.WindowsBasedImageClassifierBody", L"Folion.WindowsBasedRleImageClassifierBody");

constexpr int CurrentVersion = 0;
// The resolution of the image that windows are cut from; the cut keeps no trace of it.
constexpr int CuttingResolution = 300;

} // namespace

bool CWindowsBasedRleImageClassifierBody::IsValid() const
{
    // The null check must stay ahead of the call through windowClassifier. A newly constructed
    // body has zero sizes and no inner body, so it is invalid until it is loaded.
    return windowHeight >= 1 && windowWidth >= 1 && maxWindowsCount >= 1 && windowClassifier != nullptr
        && windowClassifier->IsValid();
}

int CWindowsBasedRleImageClassifierBody::GetBatchSize() const
{
    Require(windowClassifier != nullptr, "the windows body has no window classifier");
    return windowClassifier->GetBatchSize();
}

void CWindowsBasedRleImageClassifierBody::EstimateProbabilities(
    const CPointerArray<CArray<CPtr<const Image::IImage>>>& samples, CArray<CFloatVector>& result) const
{
    CArray<CRleImageWithPadding> images;
    for (const auto& sample : samples) {
        Require(sample->Size() == 1, "a sample of the windows body holds {} images", sample->Size());
        images.Add(CRleImageWithPadding(ExtractRleImage((*sample)[0])));
    }
    EstimateProbabilities(images, result);
}

void CWindowsBasedRleImageClassifierBody::EstimateProbabilities(
    const CArray<CRleImageWithPadding>& images, CArray<CFloatVector>& result) const
{
    Require(IsValid(), "the windows body is not valid");
    result.DeleteAll();
    CArray<CRleImageWithPadding> windows;
    CArray<int> windowsCounts;
    for (const CRleImageWithPadding& image : images) {
        const int height = image.GetPaddedImageSize().Height;
        Require(height == windowHeight, "an image of the padded height {} meets windows of {}", height, windowHeight);
        const int before = windows.Size();
        cutWindows(image, windows);
        // The averaging below takes one vector per image before it looks at the count. An image
        // without windows would therefore use up a vector of the next image and then divide by
        // zero.
        Require(windows.Size() > before, "an image gives no window");
        windowsCounts.Add(windows.Size() - before);
    }
    CArray<CFloatVector> probabilities;
    EstimateInBatches(*windowClassifier, windows, probabilities);
    Require(probabilities.Size() == windows.Size(), "{} windows give {} vectors", windows.Size(), probabilities.Size());
    // This index runs on across images. With counts {2, 1}, vectors 0 and 1 are averaged for the
    // first image and vector 2 alone serves the second.
    int window = 0;
    for (const int count : windowsCounts) {
        CFloatVector mean = probabilities[window++];
        for (int other = 1; other < count; ++other) {
            mean += probabilities[window++];
        }
        result.Add(mean /= count);
    }
}

void CWindowsBasedRleImageClassifierBody::cutWindows(
    const CRleImageWithPadding& image, CArray<CRleImageWithPadding>& windows) const
{
    const int width = image.GetPaddedImageSize().Width;
    if (width < windowWidth) {
        // A narrow image is padded to exactly one window, and an odd column goes to the second
        // margin: width 69 with windows of 100 lacks 31 columns, split into 15 and 16.
        const int extra = windowWidth - width;
        windows.Add(CRleImageWithPadding(image, extra / 2, 0, extra - extra / 2, 0));
        return;
    }
    // Rounding down keeps the windows from overlapping: width 351 with windows of 100 and a limit
    // of 5 gives 3 windows and leaves 51 columns for the gaps.
    const int count = std::min(maxWindowsCount, width / windowWidth);
    Require(count >= 1, "the image of width {} gives {} windows", width, count);
    CArray<CRect> rects;
    placeWindows(0, width, count, rects);
    CArray<CRLEImage> cuts;
    CRleImagesCutter(image.CreatePaddedImage(CuttingResolution), rects).Cut(cuts);
    for (const CRLEImage& cut : cuts) {
        windows.Add(CRleImageWithPadding(cut));
    }
}

// Puts one window at the left end and recurses on the rest, working out the gap anew each time, so
// that rounding losses do not pile up at the right. For 3 windows of 100 in 351 columns the gaps
// are 51 / 2 = 25 and then 26, which puts the windows at 0, 125 and 251, the last ending exactly
// at 351.
void CWindowsBasedRleImageClassifierBody::placeWindows(int start, int end, int count, CArray<CRect>& rects) const
{
    const int length = end - start;
    // The product is taken in 64 bits so that it cannot overflow before the comparison. Once it is
    // known to fit the length, the plain int product below is in range too.
    Require(std::int64_t{count} * windowWidth <= length, "{} windows of width {} do not fit {} columns", count,
        windowWidth, length);
    // A lone window is centred: 150 columns and a window of 100 give left = 25. At the end of a
    // recursion the remaining length equals the window width, so the shift is zero.
    if (count == 1) {
        const int left = start + (length - windowWidth) / 2;
        rects.Add({left, 0, left + windowWidth, windowHeight});
        return;
    }
    rects.Add({start, 0, start + windowWidth, windowHeight});
    const int gap = (length - count * windowWidth) / (count - 1);
    placeWindows(start + gap + windowWidth, end, count - 1, rects);
}

void CWindowsBasedRleImageClassifierBody::Serialize(CArchive& archive)
{
    SerializeRecordVersion(archive, CurrentVersion);
    // The order of the arguments is the order in the archive, so changing it changes the format.
    archive.Serialize(windowHeight, windowWidth, maxWindowsCount, windowClassifier);
    archive.Check(IsValid(), "the windows body of {} x {}, {} windows at most, is not valid", windowWidth, windowHeight,
        maxWindowsCount);
}

void CWindowsBasedRleImageClassifierBody::DoStore(CXMLElement& element) const
{
    Require(IsValid(), "the windows body is not valid");
    StoreVersion(element, CurrentVersion);
    SetAttributeValue(element, L"WindowHeight", windowHeight);
    SetAttributeValue(element, L"WindowWidth", windowWidth);
    SetAttributeValue(element, L"MaxWindowsCount", maxWindowsCount);
    AppendRecord(element, L"WindowClassifier", *windowClassifier);
}

void CWindowsBasedRleImageClassifierBody::DoLoad(const CXMLElement& element)
{
    RequireVersion(element);
    windowHeight = RequireAttribute<int>(element, L"WindowHeight");
    windowWidth = RequireAttribute<int>(element, L"WindowWidth");
    maxWindowsCount = RequireAttribute<int>(element, L"MaxWindowsCount");
    windowClassifier = IImageClassifierBody::Load(RequireChild(element, L"WindowClassifier"));
    CheckXml(IsValid(), "the windows body of {} x {}, {} windows at most, is not valid", windowWidth, windowHeight,
        maxWindowsCount);
}

} // namespace Folion
