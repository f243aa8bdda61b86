#include "AdjustToCertainResolutionImagePreprocessor.h"
#include "Dnn/NetworkTools.h"
#include "ObjectsOnImageLocatorParts.h"
#include "RecordVersion.h"

#include <Lattix/DnnConv.h>
#include <Toolset/ImageWrapper.h>

namespace Folion {

namespace {

// The classes of a detector whose region layer reads the named layer.
int calcClassesCount(const Lattix::CDnn& network, const char* layerName, int anchors)
{
    const auto classesOf = [&](int filters) {
        Require(filters % anchors == 0, "{} filters do not divide among {} anchors", filters, anchors);
        return filters / anchors - 5;
    };
    const CPtr<Lattix::CBaseLayer> layer = network.GetLayer(layerName);
    if (const auto* bias = dynamic_cast<const Lattix::CCnnDarknetBiasLayer*>(layer.Ptr())) {
        Require(bias->GetInputCount() == 1, "the bias layer {} has {} inputs", layerName, bias->GetInputCount());
        const CPtr<Lattix::CBaseLayer> producer = network.GetLayer(bias->GetInputName(0));
        const auto* conv = CheckCast<const Lattix::CConvLayer>(producer.Ptr());
        const int classes = classesOf(conv->GetFilterCount());
        Require(classesOf(bias->GetBiasesDesc().Channels()) == classes, "the biases of {} do not match its filters",
            layerName);
        return classes;
    }
    return classesOf(CheckCast<const Lattix::CConvLayer>(layer.Ptr())->GetFilterCount());
}

} // namespace

CObjectsOnImageLocator::CObjectsOnImageLocator() : body(New<CBody>()) {}

CObjectsOnImageLocator::CObjectsOnImageLocator(
    const CUnicodeString& name, const CArray<CUnicodeString>& basesNames, const IImagePreprocessor* preprocessor) :
    CNamedImageModel(name, basesNames), preprocessor(preprocessor), body(New<CBody>())
{}

CObjectsOnImageLocator::CObjectsOnImageLocator(const CObjectsOnImageLocator& other) = default;
CObjectsOnImageLocator::~CObjectsOnImageLocator() = default;

CObjectsOnImageLocator::CBody& CObjectsOnImageLocator::requireBody() const
{
    Require(body != nullptr, "the locator {} has no network", name);
    return *body;
}

const Lattix::CDnnWrapper& CObjectsOnImageLocator::GetCnnWrapper() const
{
    return requireBody().Network;
}

void CObjectsOnImageLocator::SetCnnWrapper(const Lattix::CDnnWrapper& network)
{
    network.DuplicateWrapper(requireBody().Network);
    updateClassifierParams();
    adjustPreprocessorToNetwork();
    Require(isValid(), "the locator {} is not valid with this network", name);
}

CSize CObjectsOnImageLocator::getTileSize() const
{
    const CArray<const Lattix::CBlobDesc*> sources = requireBody().Network.GetSourceDescs();
    Require(!sources.IsEmpty() && sources.First() != nullptr, "the locator {} has no source blob", name);
    return {sources.First()->Width(), sources.First()->Height()};
}

CPtr<const Image::IImage> CObjectsOnImageLocator::prepareImage(const Image::IImage* image,
    const IImagePreprocessor* preprocessor, const CSize& tileSize, Image::ICompoundCoordinatesConverter* converter)
{
    const CPtr<const Image::IImage> prepared =
        preprocessor != nullptr ? preprocessor->Preprocess(image, converter) : CPtr(image);
    const CSize size = prepared->GetInfo().Size();
    return PadImage(prepared, 0, 0, std::max(0, tileSize.Width - size.Width),
        std::max(0, tileSize.Height - size.Height), Image::WhiteColor, converter);
}

CArray<CObjectsOnImageLocator::CTileInfo> CObjectsOnImageLocator::createTiles(
    const Image::IImage* image, const CSize& tileSize)
{
    const CSize size = image->GetInfo().Size();
    Image::RequireImageSize(size.Width, size.Height);
    CArray<CTileInfo> tiles;
    for (const CRect& rect : NetworkTools::CreateTileGrid(size, tileSize)) {
        tiles.Add({rect.TopLeft(), CutImageRect(image, rect, nullptr)});
    }
    return tiles;
}

void CObjectsOnImageLocator::AppendTileImages(const Image::IImage* image, const IImagePreprocessor* preprocessor,
    const CSize& tileSize, CArray<CTiledImage>& tiles, CPtr<const Image::IImage>& preparedImage,
    CPtr<Image::ICompoundCoordinatesConverter>& converter)
{
    Require(image != nullptr, "the image is null");
    preparedImage = prepareImage(image, preprocessor, tileSize, converter);
    for (const CTileInfo& tile : createTiles(preparedImage, tileSize)) {
        tiles.Add({tile.Offset, tile.TileImage});
    }
}

// The output of one tile, copied, since the sink may hand out the same blob at the next run.
CPtr<const Lattix::CDnnBlob> CObjectsOnImageLocator::runOnce(const Image::IImage* tile) const
{
    const CMemoryManagerSwitcher defaultAllocation(nullptr);
    Lattix::CDnnWrapper& network = requireBody().Network;
    NetworkTools::FillSourceImage(network, 0, tile);
    network.GetNet().RunOnce();
    return NetworkTools::GetSingleObjectSink(network)->GetCopy();
}

void CObjectsOnImageLocator::Locate(const Image::IImage* image, CArray<CLocatedObject>& objects) const
{
    Require(image != nullptr, "the image is null");
    const CPtr<Image::ICompoundCoordinatesConverter> converter = CreateCompoundConverter();
    const CSize tileSize = getTileSize();
    const CPtr<const Image::IImage> padded = prepareImage(image, preprocessor, tileSize, converter);
    // Each tile is decoded right after its run, from a copy of its own output.
    for (const CTileInfo& tile : createTiles(padded, tileSize)) {
        const CPtr<const Lattix::CDnnBlob> output = runOnce(tile.TileImage);
        getResultsFromTile(tile, *output, objects);
    }
    applyNonMaxSuppression(objects);
    for (CLocatedObject& object : objects) {
        object.Rect = converter->ToSource(object.Rect);
    }
}

void CObjectsOnImageLocator::LocateOnRect(
    const Image::IImage* image, const CRect& rect, CArray<CLocatedObject>& objects) const
{
    Require(image != nullptr, "the image is null");
    Locate(CutImageRect(image, rect, nullptr), objects);
    for (CLocatedObject& object : objects) {
        object.Rect = object.Rect.Shifted(rect.Left, rect.Top);
    }
}

void CObjectsOnImageLocator::updateClassifierParams()
{
    CBody& state = requireBody();
    state.AnchorsCount = -1;
    const Lattix::CDnn& network = state.Network.GetNet();
    CArray<const char*> names;
    network.GetLayerList(names);
    for (const char* layerName : names) {
        const CPtr<Lattix::CBaseLayer> layer = network.GetLayer(layerName);
        const auto* region = dynamic_cast<const Lattix::CCnnYOLORegionLayer*>(layer.Ptr());
        if (region == nullptr) {
            continue;
        }
        state.AnchorsCount = region->GetAnchorsCount();
        Require(region->GetInputCount() == 1, "the region layer {} has {} inputs", layerName, region->GetInputCount());
        Require(state.AnchorsCount > 0, "the region layer {} has no anchors", layerName);
        const int classes = calcClassesCount(network, region->GetInputName(0), state.AnchorsCount);
        Require(classes == targets.Size(), "the detector has {} classes for {} targets", classes, targets.Size());
        break;
    }
    Require(state.AnchorsCount > 0, "the locator {} has no region layer", name);
}

void CObjectsOnImageLocator::adjustPreprocessorToNetwork()
{
    if (const auto* adjusting = dynamic_cast<const CAdjustToCertainResolutionImagePreprocessor*>(preprocessor.Ptr())) {
        const_cast<CAdjustToCertainResolutionImagePreprocessor*>(adjusting)->SetNetInputSize(getTileSize());
    }
}

bool CObjectsOnImageLocator::isValid() const
{
    const Lattix::CDnnWrapper& network = requireBody().Network;
    return network.IsValid() && network.GetSourceBlobsFillers().Size() == 1 && network.GetSinkLayers().Size() == 1
        && !targets.IsEmpty();
}

void CObjectsOnImageLocator::Serialize(CArchive& archive)
{
    SerializeRecordVersion(archive, 0);
    SerializeNames(archive);
    archive.Serialize(targets, static_cast<CMap<CUnicodeString, CUnicodeString>&>(trainingParams), preprocessor,
        nonMaxIOUThreshold, minThreshold);
    if (archive.IsLoading()) {
        requireBody().Network.SetMathEngine(CMathEngineOwner::GetMathEngine());
    }
    requireBody().Network.Serialize(archive);
    if (archive.IsLoading()) {
        updateClassifierParams();
        adjustPreprocessorToNetwork();
    }
    archive.Check(isValid(), "the locator {} is not valid", name);
}

} // namespace Folion
