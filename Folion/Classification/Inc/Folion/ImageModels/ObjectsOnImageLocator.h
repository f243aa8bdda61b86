#pragma once

#include <Folion/Core/ClassificationTarget.h>
#include <Folion/Core/ClassifierParams.h>
#include <Folion/ImageModels/CnnWrapperAccess.h>
#include <Folion/ImageModels/ImagePreprocessor.h>
#include <Folion/ImageModels/NamedImageModel.h>
#include <Folion/Objects/Quality.h>

namespace Folion {

// An object found on an image: its box, a copy of the target of its class, and class score times objectness.
struct BSL_EXPORT CLocatedObject {
    CRect Rect;
    CClassificationTarget Target;
    CQuality Quality;
};

// One tile of a prepared image and where it lies in it.
struct BSL_EXPORT CTiledImage {
    CPoint Offset;
    CPtr<const Image::IImage> TileImage;
};

// Intersection over union, 0 when either rectangle is empty.
BSL_EXPORT double CalcIOU(const CRect& first, const CRect& second);

// Finds objects of its classes on a page with a detector of the darknet kind: the page, prepared and padded to at
// least one tile, is cut into tiles of the network's input, whose boxes are decoded, thinned by overlap and brought
// back to the page's coordinates. Network class k is target k. The collection owns the locator; copies share the
// network, so a locator and its copies serve one thread at a time. Breaches of contract are internal errors.
class BSL_EXPORT CObjectsOnImageLocator : public CNamedImageModel, public IFNCnnWrapperAccess {
public:
    CObjectsOnImageLocator();
    CObjectsOnImageLocator(
        const CUnicodeString& name, const CArray<CUnicodeString>& basesNames, const IImagePreprocessor* preprocessor);
    CObjectsOnImageLocator(const CObjectsOnImageLocator& other);
    CObjectsOnImageLocator& operator=(const CObjectsOnImageLocator&) = delete;
    ~CObjectsOnImageLocator() override;

    const Lattix::CDnnWrapper& GetCnnWrapper() const override;
    // The locator takes a copy of a detector whose classes are its targets; set the targets first.
    void SetCnnWrapper(const Lattix::CDnnWrapper& network);

    void GetTargets(CClassificationTargets& result) const { result = targets; }
    void SetTargets(const CClassificationTargets& newTargets) { targets = newTargets; }
    const CTrainingParams& GetTrainingParams() const { return trainingParams; }
    void SetTrainingParams(const CTrainingParams& params) { trainingParams = params; }
    const IImagePreprocessor* GetImagePreprocessor() const { return preprocessor; }
    double GetMinThreshold() const { return minThreshold; }
    void SetMinThreshold(double value) { minThreshold = value; }
    double GetNonMaxIOUThreshold() const { return nonMaxIOUThreshold; }
    void SetNonMaxIOUThreshold(double value) { nonMaxIOUThreshold = value; }

    // Appends the objects, best first, in the image's coordinates.
    void Locate(const Image::IImage* image, CArray<CLocatedObject>& objects) const;
    void LocateOnRect(const Image::IImage* image, const CRect& rect, CArray<CLocatedObject>& objects) const;
    // Prepares an image as Locate does and appends its tiles.
    static void AppendTileImages(const Image::IImage* image, const IImagePreprocessor* preprocessor,
        const CSize& tileSize, CArray<CTiledImage>& tiles, CPtr<const Image::IImage>& preparedImage,
        CPtr<Image::ICompoundCoordinatesConverter>& converter);

    // A locator read or stored is valid.
    void Serialize(CArchive& archive);

private:
    struct CBody;
    struct CTileInfo;

    CClassificationTargets targets;
    CTrainingParams trainingParams;
    CPtr<const IImagePreprocessor> preprocessor;
    double nonMaxIOUThreshold = 0.5;
    double minThreshold = 0.005;
    CPtr<CBody> body;

    CBody& requireBody() const;
    CSize getTileSize() const;
    static CPtr<const Image::IImage> prepareImage(const Image::IImage* image, const IImagePreprocessor* preprocessor,
        const CSize& tileSize, Image::ICompoundCoordinatesConverter* converter);
    static CArray<CTileInfo> createTiles(const Image::IImage* image, const CSize& tileSize);
    CPtr<const Lattix::CDnnBlob> runOnce(const Image::IImage* tile) const;
    void getResultsFromTile(
        const CTileInfo& tile, const Lattix::CDnnBlob& output, CArray<CLocatedObject>& objects) const;
    void applyNonMaxSuppression(CArray<CLocatedObject>& objects) const;
    void updateClassifierParams();
    void adjustPreprocessorToNetwork();
    bool isValid() const;
};

} // namespace Folion
