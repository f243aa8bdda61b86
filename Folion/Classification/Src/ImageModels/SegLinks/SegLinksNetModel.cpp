#include "Dnn/NetworkTools.h"
#include "SegLinksParts.h"

#include <Toolset/DnnTools.h>
#include <Toolset/ImageWrapper.h>

namespace Folion {

namespace {

constexpr int CurrentVersion = 1;
constexpr int SingleScaleCell = 8;

bool isPositive(int value)
{
    return value > 0;
}

// A new chain of the same converters, which later additions to it leave alone.
CPtr<Image::ICompoundCoordinatesConverter> duplicateConverter(const Image::ICompoundCoordinatesConverter* converter)
{
    Require(converter != nullptr, "the converter is null");
    CPtr<Image::ICompoundCoordinatesConverter> copy = CreateCompoundConverter();
    for (int index = 0; index < converter->GetCount(); ++index) {
        copy->Append(converter->GetConverter(index));
    }
    return copy;
}

// How often the smaller side of half the image can be halved while it keeps 8 pixels.
int calcMaxNumScales(CSize size)
{
    int side = std::min(size.Width, size.Height) >> 1;
    int count = 0;
    for (; side >= SingleScaleCell; side /= 2) {
        ++count;
    }
    return count;
}

// White margins on the right and at the bottom up to multiples of `multiple`.
CPtr<const Image::IImage> addPaddings(const Image::IImage* image, int multiple, const Image::CColorValue& colour,
    Image::ICompoundCoordinatesConverter* converter)
{
    Require(image != nullptr, "the image is null");
    Require(multiple > 0, "the multiple {} is not positive", multiple);
    const CSize size = image->GetInfo().Size();
    const auto margin = [multiple](int side) { return side % multiple != 0 ? multiple - side % multiple : 0; };
    CPtr<const Image::IImage> padded =
        PadImage(image, 0, 0, margin(size.Width), margin(size.Height), colour, converter);
    const CSize result = padded->GetInfo().Size();
    Require(result.Width % multiple == 0 && result.Height % multiple == 0, "{} x {} is no multiple of {}", result.Width,
        result.Height, multiple);
    return padded;
}

} // namespace

CSegLinksNetModel::CSegLinksNetModel() : net(New<CNetWithParams>()) {}

CSegLinksNetModel::CSegLinksNetModel(const CUnicodeString& name, const CArray<CUnicodeString>& basesNames,
    int scalesCount, int workResolution, const CArray<int>& scaleSizes) :
    CNamedImageModel(name, basesNames), net(New<CNetWithParams>())
{
    net->ScalesCount = scalesCount;
    net->WorkResolution = workResolution;
    net->ScaleSizes = scaleSizes;
    Require(net->HasSoundParams(), "the text-segment model {} has {} scales of {} sizes at {} dpi", name, scalesCount,
        scaleSizes.Size(), workResolution);
}

CSegLinksNetModel::CSegLinksNetModel(const CSegLinksNetModel& other) : CNamedImageModel(other), net(other.net) {}

CSegLinksNetModel::~CSegLinksNetModel() = default;

CSegLinksNetModel::CNetWithParams& CSegLinksNetModel::body() const
{
    Require(net != nullptr, "the text-segment model {} has no network", name);
    return *net;
}

bool CSegLinksNetModel::CNetWithParams::HasSoundParams() const
{
    return WorkResolution >= 100 && WorkResolution <= 300 && ScalesCount >= 1
        && std::ranges::all_of(ScaleSizes, isPositive);
}

int CSegLinksNetModel::GetScalesCount() const
{
    return body().ScalesCount;
}

int CSegLinksNetModel::GetWorkResolution() const
{
    return body().WorkResolution;
}

int CSegLinksNetModel::GetScaleSize(int scale) const
{
    Require(scale >= 0 && scale < GetScalesCount(), "there is no scale {}", scale);
    // Sizes may be fewer than the scales: a model of one scale never reads them, so only a reading is refused.
    const CArray<int>& sizes = body().ScaleSizes;
    Require(scale < sizes.Size(),
        "the text-segment model \"{}\" has {} scale sizes and none for scale {} of {}: a scale runs on its size", name,
        sizes.Size(), scale, GetScalesCount());
    return sizes[scale];
}

const Lattix::CDnnWrapper& CSegLinksNetModel::GetCnnWrapper() const
{
    return body().Network;
}

void CSegLinksNetModel::SetCnnWrapper(const Lattix::CDnnWrapper& network)
{
    network.DuplicateWrapper(body().Network);
    isNetOptimized = false;
}

bool CSegLinksNetModel::IsValid() const
{
    const Lattix::CDnnWrapper& network = body().Network;
    return network.IsValid() && network.GetSourceBlobsFillers().Size() == 1 && network.GetSinkLayers().Size() == 1
        && body().HasSoundParams();
}

void CSegLinksNetModel::optimizeNetIfNeeded() const
{
    if (!isNetOptimized) {
        DnnTools::OptimizeNet(
            body().Network.GetNet(), isSingleScaleMode() ? L"SegLink single-scale" : L"SegLink multi-scale");
        isNetOptimized = true;
    }
}

bool CSegLinksNetModel::shouldResizeInput(const Image::IImage* image, int resolution) const
{
    if (!isSingleScaleMode()) {
        return true;
    }
    const CSize size = image->GetInfo().Size();
    return std::max(size.Width, size.Height) > 1000
        && std::int64_t{resolution} * 4 >= std::int64_t{GetWorkResolution()} * 5;
}

CPtr<const Image::IImage> CSegLinksNetModel::resizeToWorkResolution(
    const Image::IImage* image, Image::ICompoundCoordinatesConverter* converter, int resolution) const
{
    Require(image != nullptr, "the image is null");
    const int own = image->GetInfo().Resolution();
    const int work = GetWorkResolution();
    if (own == work) {
        return image;
    }
    const CSize size = image->GetInfo().Size();
    const auto scaled = [&](int side) {
        return static_cast<int>(std::max<std::int64_t>(1, std::int64_t{side} * work / resolution));
    };
    return StretchImage(image, {scaled(size.Width), scaled(size.Height)}, work, work, converter);
}

CSize CSegLinksNetModel::getPatchImageMaxSize() const
{
    const CSize size = isSingleScaleMode() ? CSize{2048, 2048} : CSize{1792, 2432};
    const int multiple = isSingleScaleMode() ? SingleScaleCell : GetScaleSize(GetScalesCount() - 1);
    Require(size.Width % multiple == 0 && size.Height % multiple == 0, "patches of {} x {} are no multiple of {}",
        size.Width, size.Height, multiple);
    return size;
}

CPtr<const Lattix::CDnnBlob> CSegLinksNetModel::runOnce(const Image::IImage* input) const
{
    Require(input != nullptr, "the input is null");
    const CMemoryManagerSwitcher defaultAllocation(nullptr);
    Lattix::CDnnWrapper& network = body().Network;
    NetworkTools::SetSourceImage(network, 0, input);
    network.GetNet().RunOnce();
    const CPtr<Lattix::CDnnBlob> output = NetworkTools::GetSingleObjectSink(network);
    Require(output->DimSize(Lattix::BD_Width) == 1 && output->DimSize(Lattix::BD_Height) == 1,
        "the network gives {} x {} pixels in the place of one", output->DimSize(Lattix::BD_Width),
        output->DimSize(Lattix::BD_Height));
    return output;
}

void CSegLinksNetModel::runOnPatch(CPtr<const Image::IImage> patch, Image::ICompoundCoordinatesConverter* converter,
    const CCallback& callback, CPatchMap& map) const
{
    if (!isSingleScaleMode()) {
        const CPtr<const Image::IImage> input =
            addPaddings(patch, GetScaleSize(GetScalesCount() - 1), Image::WhiteColor, converter);
        if (callback) {
            callback(L"Net input", input);
        }
        convertBlobIntoSegmentsMap(input->GetInfo().Size(), *runOnce(input), -1, *converter, map);
        return;
    }
    map.SetSize(calcMaxNumScales(patch->GetInfo().Size()));
    if (patch->GetFormat() == Image::TInternalImageFormat::Bilevel) {
        patch = ConvertToGray(patch);
    }
    for (int scale = 0; scale < map.Size(); ++scale) {
        if (scale > 0) {
            patch = ScaleDownTwice(patch, converter);
        }
        const CPtr<Image::ICompoundCoordinatesConverter> scaleConverter = duplicateConverter(converter);
        const CPtr<const Image::IImage> input = addPaddings(patch, SingleScaleCell, Image::BlackColor, scaleConverter);
        if (callback) {
            callback(CUnicodeString(L"Net input: scale %0").SubstParam({UnicodeStr(scale)}).Ptr(), input);
        }
        convertBlobIntoSegmentsMap(input->GetInfo().Size(), *runOnce(input), scale, *scaleConverter, map);
    }
}

void CSegLinksNetModel::Run(const Image::IImage* image, CPointerArray<CPatchMap>& result, int resolution,
    const CCallback& callback, bool keepSize) const
{
    Require(image != nullptr, "the image is null");
    Require(resolution >= 1, "the resolution {} is not positive", resolution);
    result.DeleteAll();
    optimizeNetIfNeeded();
    const CPtr<Image::ICompoundCoordinatesConverter> converter = CreateCompoundConverter();
    CPtr<const Image::IImage> page = image;
    if (isSingleScaleMode() ? shouldResizeInput(image, resolution) : !keepSize) {
        page = resizeToWorkResolution(image, converter, resolution);
    }
    const CRect whole = page->GetInfo().Rect();
    const CSize patchSize = getPatchImageMaxSize();
    const CSize overlap{patchSize.Width / 10, patchSize.Height / 10};
    const auto patchAt = [&](int left, int top) {
        return CRect{left, top, left + patchSize.Width, top + patchSize.Height}.IntersectRect(whole);
    };
    for (CRect patch = patchAt(0, 0);;) {
        CPatchMap& map = *result.Add(std::make_unique<CPatchMap>());
        const CPtr<Image::ICompoundCoordinatesConverter> patchConverter = duplicateConverter(converter);
        const CRect cut =
            CRect{patch.Left - overlap.Width, patch.Top - overlap.Height, patch.Right, patch.Bottom}.IntersectRect(
                whole);
        runOnPatch(CutImageRect(page, cut, patchConverter), patchConverter, callback, map);
        if (patch.Right < whole.Right) {
            patch = patchAt(patch.Right, patch.Top);
        } else if (patch.Bottom < whole.Bottom) {
            patch = patchAt(0, patch.Bottom);
        } else {
            break;
        }
    }
    CMathEngineOwner::GetMathEngine().CleanUp();
}

void CSegLinksNetModel::Serialize(CArchive& archive)
{
    const int version = archive.SerializeAnyVersion(archiveVersion);
    archive.Check(version >= 0 && version <= CurrentVersion, "the version {} is not 0 or 1", version);
    SerializeNames(archive);
    CNetWithParams& params = body();
    if (archive.IsLoading()) {
        params.Network.SetMathEngine(CMathEngineOwner::GetMathEngine());
        isNetOptimized = false;
    }
    params.Network.Serialize(archive);
    archive.Serialize(params.WorkResolution, params.ScalesCount);
    if (version >= 1) {
        archive.Serialize(params.ScaleSizes);
    } else {
        params.ScaleSizes.DeleteAll();
        // 8 << 27 is the last side an int holds; a scale beyond it has no size, which GetScaleSize refuses.
        for (int scale = 0; scale < std::min(params.ScalesCount, 28); ++scale) {
            params.ScaleSizes.Add(8 << scale);
        }
    }
    archive.Check(IsValid(), "the text-segment model {} is not valid", name);
}

} // namespace Folion
