/*
 * Creates images, transformers and coordinate converters through CreateObject, and offers the
 * common image operations as free functions. Cutting, scaling, stretching and conversion to gray
 * fill a parameter object and go through ApplyImageTransformer. Padding, uniting and the removal
 * of thin strokes are done here line by line, on runs for bilevel images and on bytes for the
 * others, and write to a new image while reading the source.
 */
#include <Toolset/ImageWrapper.h>

namespace Folion {

using namespace Image;

namespace {

constexpr int LineAlignment = 4;

const CImageInfo& infoOf(const IImage* image)
{
    Require(image != nullptr, "the image is null");
    return image->GetInfo();
}

CPtr<const IRLEImageReader> rleReaderOf(const IImage* image)
{
    Require(image != nullptr, "the image is null");
    // Gray and color images are refused here, before the reader is requested.
    Require(image->GetFormat() == TInternalImageFormat::Bilevel, "the image has the format {} and is not bilevel",
        image->GetFormat());
    return image->GetRleReader();
}

// A new bilevel image with the lines of write(y, to).
template<class Write>
CPtr<IImage> writeBwImage(const CImageInfo& info, Write write)
{
    CPtr<IImage> image = CreateImageServices()->CreateBwImage(info);
    WriteRleLines(*image, write);
    return image;
}

// Adds a run that starts at or after the end of the line so far, joining the two when they touch.
CRleStroke* appendRun(const CRleStroke* line, CRleStroke* to, CRleStroke run)
{
    // Runs include their start and exclude their end, so {0, 3} and {3, 7} touch and become {0,
    // 7}. The test against the start of the line keeps to[-1] from reading before the first run.
    // Empty runs add nothing, so callers may pass margins of zero width.
    if (to != line && to[-1].End == run.Start) {
        to[-1].End = run.End;
    } else if (run.Length() > 0) {
        *to++ = run;
    }
    return to;
}

// The source goes to the rectangle `place` of the padded image.
void padBwImage(const IImage& source, const CRect& place, bool isFillBlack, IImage& padded)
{
    const int width = padded.GetInfo().Width;
    const CPtr<const IRLEImageReader> reader = source.GetRleReader();
    WriteRleLines(padded, [&](int y, CRleStroke* const line) {
        // White is the absence of runs, so a white margin writes nothing.
        const auto fill = [&](CRleStroke* to, CRleStroke run) { return isFillBlack ? appendRun(line, to, run) : to; };
        if (y < place.Top || y >= place.Bottom) {
            return EndLine(fill(line, {0, width}));
        }
        // For a padded width of 10, a place from 2 to 8 and a black fill, the source run {0, 3}
        // moves to {2, 5} and joins the left margin {0, 2} to give {0, 5}; the right margin
        // follows as {8, 10}.
        CRleStroke* to = fill(line, {0, place.Left});
        const CRleLine content(*reader, y - place.Top);
        for (const CRleStroke stroke : content.Get()) {
            to = appendRun(line, to, {stroke.Start + place.Left, stroke.End + place.Left});
        }
        return EndLine(fill(to, {place.Right, width}));
    });
}

void padPixelImage(const IImage& source, const CRect& place, const CColorValue& fill, IImage& padded)
{
    const int width = padded.GetInfo().Width;
    const TInternalImageFormat format = source.GetFormat();
    const CPtr<const IPixelImageReader> reader = source.GetPixelReader();
    WritePixelLines(padded, [&](int y, std::uint8_t* to) {
        if (y < place.Top || y >= place.Bottom) {
            FillPixels(to, width, format, fill);
            return;
        }
        to = FillPixels(to, place.Left, format, fill);
        // The count is in bytes, hence the factor. The temporary line object lives until the copy
        // is complete, and the pointer returned is where the right margin starts.
        to = std::copy_n(CPixelLine(*reader, y - place.Top).Get(), place.Width() * BytesPerPixel(format), to);
        FillPixels(to, width - place.Right, format, fill);
    });
}

} // namespace

CPtr<IImageServices> CreateImageServices()
{
    return CreateObject<IImageServices>(L"Image.ImageServices");
}

CPtr<ICompoundCoordinatesConverter> CreateCompoundConverter()
{
    return CreateObject<ICompoundCoordinatesConverter>(L"Image.CompoundCoordinatesConverter");
}

CPtr<ICoordinatesConvertersCreator> CreateConvertersCreator()
{
    return CreateObject<ICoordinatesConvertersCreator>(L"Image.CoordinatesConvertersCreator");
}

// The one resolution serves both axes. An unknown format falls out of the switch and is an
// internal error.
CPtr<IImage> CreateImage(TInternalImageFormat format, int width, int height, int resolution)
{
    const CImageInfo info{width, height, resolution, resolution};
    switch (format) {
        case TInternalImageFormat::Bilevel:
            return CreateImageServices()->CreateBwImage(info);
        case TInternalImageFormat::Gray:
            return CreateImageServices()->CreateGrayImage(info, LineAlignment);
        case TInternalImageFormat::Color:
            return CreateImageServices()->CreateColorImage(info, LineAlignment);
    }
    ThrowInternalError("the image format {} is unknown", {format});
}

CPtr<IImage> CreateBwImage(int width, int height, int resolution)
{
    return CreateImage(TInternalImageFormat::Bilevel, width, height, resolution);
}

CPtr<IAlgorithm> CreateImageAlgorithm(std::wstring_view transformerName, const IParams* params)
{
    CPtr<IAlgorithm> algorithm = CreateObject<IAlgorithm>(L"Image.AlgorithmClass");
    algorithm->SetClassName(transformerName);
    algorithm->SetParams(params);
    return algorithm;
}

CPtr<IImageTransformer> CreateImageTransformer(std::wstring_view className)
{
    return CreateObject<IImageTransformer>(className);
}

CPtr<IImage> ApplyImageTransformer(const IImage* image, std::wstring_view transformerName, const IParams* params,
    ICompoundCoordinatesConverter* converter)
{
    Require(image != nullptr, "the image for {} is null", transformerName);
    const CPtr<IAlgorithm> algorithm = CreateImageAlgorithm(transformerName, params);
    // The transformer is created by the class name that the algorithm object reports and gets the
    // parameters it holds, not the arguments directly. The converter may be null, as in CutImage
    // and ConvertToGray.
    return CreateImageTransformer(algorithm->GetClassName())->Transform(image, algorithm->GetParams(), converter);
}

CPtr<IImage> CutImage(const IImage* image, const IRegion* region, const CColorValue& fill)
{
    const auto params = CreateObject<ICutParams>(L"Image.CutParams");
    params->SetRegion(region);
    params->SetFillColor(fill);
    return ApplyImageTransformer(image, L"Image.CutTransformer", params, nullptr);
}

CPtr<IImage> CutImageRect(const IImage* image, const CRect& rect, ICompoundCoordinatesConverter* converter)
{
    const auto params = CreateObject<ICutRectParams>(L"Image.CutRectParams");
    params->SetRect(rect);
    return ApplyImageTransformer(image, L"Image.CutRectTransformer", params, converter);
}

CPtr<IImage> ConvertToGray(const IImage* image)
{
    const auto params = CreateObject<IColorityConversionParams>(L"Image.ColorityConversionParams");
    params->SetThreshold(0);
    return ApplyImageTransformer(image, L"Image.ColorityConversionToGrayTransformer", params, nullptr);
}

CPtr<IImage> ScaleDownTwice(const IImage* image, ICompoundCoordinatesConverter* converter)
{
    const auto params = CreateObject<IScaleDownTwiceParams>(L"Image.ScaleDownTwiceParams");
    return ApplyImageTransformer(image, L"Image.ScaleDownTwiceTransformer", params, converter);
}

CPtr<IImage> StretchImage(
    const IImage* image, CSize size, int xResolution, int yResolution, ICompoundCoordinatesConverter* converter)
{
    const auto params = CreateObject<IStretchParams>(L"Image.StretchParams");
    params->SetTarget(size, xResolution, yResolution);
    return ApplyImageTransformer(image, L"Image.StretchTransformer", params, converter);
}

CPtr<const IImage> PadImage(const IImage* image, int left, int top, int right, int bottom, const CColorValue& fill,
    ICompoundCoordinatesConverter* converter)
{
    const CImageInfo& info = infoOf(image);
    Require(std::min({left, top, right, bottom}) >= 0, "one of the margins {}, {}, {}, {} is negative", left, top,
        right, bottom);
    // With no margins the result is the input image itself and not a copy, and nothing is appended
    // to the converter, as nothing has moved.
    if (std::max({left, top, right, bottom}) == 0) {
        return image;
    }
    // Added in 64 bits, so that large margins cannot overflow before the size is checked; the int
    // sums below come after this check.
    RequireImageSize(std::int64_t{left} + info.Width + right, std::int64_t{top} + info.Height + bottom);
    // An image of 100 x 50 with the margins left 10, top 5, right 20 and bottom 0 is placed at 10
    // to 110 across and 5 to 55 down, and the padded image is 130 x 55.
    const CRect place = info.Rect().Shifted(left, top);
    const CPtr<IImage> padded =
        CreateImage(image->GetFormat(), place.Right + right, place.Bottom + bottom, info.Resolution());
    if (image->GetFormat() == TInternalImageFormat::Bilevel) {
        // The bilevel value 0 is black.
        padBwImage(*image, place, fill.Bilevel == 0, *padded);
    } else {
        padPixelImage(*image, place, fill, *padded);
    }
    if (converter != nullptr) {
        converter->Append(
            CreateConvertersCreator()->CreateShiftConverter(info.Size(), padded->GetInfo().Size(), {-left, -top}));
    }
    return padded;
}

CPtr<IImage> UniteBwImages(const IImage* first, const IImage* second)
{
    const CPtr<const IRLEImageReader> firstReader = rleReaderOf(first);
    const CPtr<const IRLEImageReader> secondReader = rleReaderOf(second);
    const CImageInfo& info = first->GetInfo();
    const CImageInfo& other = second->GetInfo();
    // Row y of one image is united with row y of the other, so both must have the same rows and
    // width.
    Require(info.Size() == other.Size(), "the sizes {} x {} and {} x {} differ", info.Width, info.Height, other.Width,
        other.Height);
    Require(info.Resolution() == other.Resolution(), "the images have the different resolutions {} and {}",
        info.XResolution, other.XResolution);
    return writeBwImage(info, [&](int y, CRleStroke* to) {
        // Both line objects are temporaries that last until the call returns; their pointers must
        // not be kept beyond it.
        return UniteRleLines(CRleLine(*firstReader, y).Get().data(), CRleLine(*secondReader, y).Get().data(), to);
    });
}

// Looks at each row by itself: the run {2, 3} is dropped and {5, 7} stays. A vertical line one
// pixel wide therefore disappears entirely.
CPtr<IImage> RemoveOnePixelWideStrokes(const IImage* image)
{
    const CPtr<const IRLEImageReader> reader = rleReaderOf(image);
    return writeBwImage(image->GetInfo(), [&](int y, CRleStroke* to) {
        const CRleLine line(*reader, y);
        const CStrokes strokes = line.Get();
        return EndLine(
            std::copy_if(strokes.begin(), strokes.end(), to, [](CRleStroke stroke) { return stroke.Length() > 1; }));
    });
}

// Keeps a black pixel only if the pixel directly above or below it is black. A row {0, 10} between
// the rows {2, 4} and {6, 7} is left with {2, 4} and {6, 7}. The neighbours are read from the
// source and not from the result, so removing pixels in one row does not affect the next.
CPtr<IImage> RemoveOnePixelHighStrokes(const IImage* image)
{
    const CPtr<const IRLEImageReader> reader = rleReaderOf(image);
    const CImageInfo& info = image->GetInfo();
    // One buffer for all rows, sized by the image's width to take the union of two lines.
    CArray<CRleStroke> neighbours(MaxLineEntries(info.Width));
    return writeBwImage(info, [&](int y, CRleStroke* to) {
        // A single row has no neighbours, so it comes out empty.
        if (info.Height == 1) {
            return EndLine(to);
        }
        // At the top and at the bottom the one neighbour stands for both.
        const CRleLine above(*reader, y > 0 ? y - 1 : y + 1);
        const CRleLine below(*reader, y + 1 < info.Height ? y + 1 : y - 1);
        UniteRleLines(above.Get().data(), below.Get().data(), neighbours.GetPtr());
        return IntersectRleLines(CRleLine(*reader, y).Get().data(), neighbours.GetPtr(), to);
    });
}

// The rectangle is input and output: an empty one asks for the whole image and is set to the
// image's bounds for the caller.
CRLEImage ExtractRleImage(const IImage* image, CRect& rect)
{
    const CImageInfo& info = infoOf(image);
    if (rect.IsEmpty()) {
        rect = info.Rect();
    }
    return GetRleImage(*image, rect);
}

CRLEImage ExtractRleImage(const IImage* image)
{
    CRect whole;
    return ExtractRleImage(image, whole);
}

// The region itself drops the empty rows at the top and at the bottom.
CPtr<IRegion> CreateRegionFromRleImage(const IImage* image)
{
    const CRLEImage rle = ExtractRleImage(image);
    // The lines lie one after another, so the end of the strokes is found by stepping over as many
    // lines as the image is high.
    const CRleStroke* end = rle.FirstLine();
    for (int y = 0; y < rle.Height(); ++y) {
        end = SkipLine(end);
    }
    CPtr<IRegion> region = CreateObject<IRegion>(L"Image.Region");
    region->SetStrokes({rle.FirstLine(), end}, rle.Height(), {});
    return region;
}

} // namespace Folion
