#pragma once

#include <Folion/ImageModels/ImageSourceBlobFiller.h>
#include <Image/CoordinatesConverter.h>

namespace Folion {

// How an image-to-image network is run over a page: the outputs, which must be empty, receive one gray map per output
// channel, and a given converter the change from the image's coordinates to the maps'. A strategy serves one call
// and changes the network's blobs while it runs: nothing else may use the network meanwhile.
struct IImageToImageClassificationStrategy {
    virtual ~IImageToImageClassificationStrategy() = default;
    // The additional image has the main image's size divided by the quotient of their resolutions.
    virtual void Classify(const Image::IImage* image, const Image::IImage* additionalImage,
        CArray<CPtr<Image::IImage>>& outputs, Image::ICompoundCoordinatesConverter* converter) = 0;
    virtual void Classify(const Image::IImage* image, CArray<CPtr<Image::IImage>>& outputs,
        Image::ICompoundCoordinatesConverter* converter) = 0;
};

// Runs the network once, with source blobs of the images' own sizes, and sets the former blobs back afterwards,
// also when the run fails.
class CAdaptiveImageToImageClassificationStrategy : public IImageToImageClassificationStrategy {
public:
    explicit CAdaptiveImageToImageClassificationStrategy(Lattix::CDnnWrapper& network);

    void Classify(const Image::IImage* image, const Image::IImage* additionalImage,
        CArray<CPtr<Image::IImage>>& outputs, Image::ICompoundCoordinatesConverter* converter) override;
    void Classify(const Image::IImage* image, CArray<CPtr<Image::IImage>>& outputs,
        Image::ICompoundCoordinatesConverter* converter) override;

private:
    Lattix::CDnnWrapper& network;
};

// Runs the network over tiles of its input's size without reshaping it, and puts the maps of the tiles together. An
// image smaller than a tile is padded white on the right and at the bottom first; the maps cover the padded image.
class CTilingImageToImageClassificationStrategy : public IImageToImageClassificationStrategy {
public:
    explicit CTilingImageToImageClassificationStrategy(Lattix::CDnnWrapper& network);

    void Classify(const Image::IImage* image, const Image::IImage* additionalImage,
        CArray<CPtr<Image::IImage>>& outputs, Image::ICompoundCoordinatesConverter* converter) override;
    void Classify(const Image::IImage* image, CArray<CPtr<Image::IImage>>& outputs,
        Image::ICompoundCoordinatesConverter* converter) override;

private:
    struct CTileOutput;

    Lattix::CDnnWrapper* network;
    int mainIndex;

    void classify(const Image::IImage* image, const Image::IImage* additionalImage, int ratio,
        CArray<CPtr<Image::IImage>>& outputs, Image::ICompoundCoordinatesConverter* converter);
    CTileOutput runOnTile(const Image::IImage* tile, const Image::IImage* additionalTile) const;
};

} // namespace Folion
