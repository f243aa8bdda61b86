/*
 * Cuts a rectangle or a region of any shape out of an image into a new image of the same format. A
 * rectangle must lie inside the image and is copied as a block; a region may reach beyond it, and
 * the pixels of its bounding rectangle that are not taken from the image get the fill colour.
 * Bilevel images are cut by combining run-length lines, the others by copying bytes. Both ways end
 * by appending the cut's offset to the caller's converter, after the pixels have been written.
 */
#include "BwImage.h"
#include "LineChecks.h"
#include "Transformer.h"

namespace Image {

namespace {

struct CCutRectParams final : ICutRectParams {
    CRect Rect;

    void SetRect(const CRect& rect) override { Rect = rect; }
};

struct CCutParams final : ICutParams {
    CPtr<const IRegion> Region;
    CColorValue Fill = WhiteColor;

    void SetRegion(const IRegion* region) override { Region = region; }
    void SetFillColor(const CColorValue& color) override { Fill = color; }
};

CPtr<IImage> cutRect(const IImage& image, const CCutRectParams& params, ICompoundCoordinatesConverter* converter)
{
    RequireRectInside(params.Rect, image.GetInfo().Size());
    CPtr<IImage> cut = CreateImageLike(image, params.Rect.Size());
    CopyPixels(image, params.Rect.TopLeft(), *cut);
    AppendMap(converter, {.Offset = params.Rect.TopLeft()});
    return cut;
}

// The pixels that a cut takes from the image, row by row: those of the region that the image has.
class CCutMask {
public:
    // Keeps a reference to the region, which must outlive the mask. The buffer is sized for one
    // line as wide as the bounds.
    CCutMask(const IRegion& region, const CImageInfo& info) :
        region(region), bounds(region.GetBoundingRect()), info(info), buffer(MaxLineEntries(bounds.Width()))
    {}

    const CRect& Bounds() const { return bounds; }
    // Row y of the cut, in its coordinates.
    CStrokes GetStrokes(int y)
    {
        // The bounds may begin above the image or end below it; such rows take nothing from it.
        const bool isInImage = bounds.Top + y >= 0 && bounds.Top + y < info.Height;
        const CStrokes row = isInImage ? region.GetStrokes(bounds.Top + y) : EmptyLine;
        // Cuts the row to the image's width and moves it to the cut's columns. With bounds from -3
        // on, a stroke from -3 to 5 is cut to 0 to 5 and becomes 3 to 8. The span leaves out the
        // line end, which still follows it in the buffer, so its data also serves as a terminated
        // line. The next call overwrites it.
        return {buffer.GetPtr(), CutLine(row, 0, info.Width, bounds.Left, buffer.GetPtr()) - 1};
    }

private:
    const IRegion& region;
    CRect bounds;
    CImageInfo info;
    CFastArray<CRleStroke, 64> buffer;
};

CRleStroke* invertLine(CStrokes line, int width, CRleStroke* to)
{
    // Writes the gaps between the strokes, which must ascend within the width. In a width of 10,
    // the strokes 2 to 4 and 7 to 10 give 0 to 2 and 4 to 7; an empty line gives one stroke of the
    // whole width.
    int start = 0;
    for (const CRleStroke stroke : line) {
        if (start < stroke.Start) {
            *to++ = {start, stroke.Start};
        }
        start = stroke.End;
    }
    if (start < width) {
        *to++ = {start, width};
    }
    return EndLine(to);
}

void cutStrokes(const IImage& image, CCutMask& mask, bool isFillBlack, IImage& cut)
{
    const CRect& bounds = mask.Bounds();
    const CPtr<const IRLEImageReader> reader = image.GetRleReader();
    CFastArray<CRleStroke, 64> content(MaxLineEntries(bounds.Width()));
    CFastArray<CRleStroke, 64> outside(content.Size());
    WriteRleLines(cut, [&](int y, CRleStroke* to) {
        const CStrokes inside = mask.GetStrokes(y);
        // A row that takes nothing from the image must count as an empty line, not as what the
        // previous row left here. The image is not asked for such a row, as it may not have it.
        content[0] = RleLineEnd;
        if (!inside.empty()) {
            const CRleLine line(*reader, bounds.Top + y);
            CutLine(line.Get(), std::max(bounds.Left, 0), bounds.Right, bounds.Left, content.GetPtr());
        }
        if (!isFillBlack) {
            // With a white fill, black remains only where both the image and the mask have it.
            return IntersectRleLines(content.GetPtr(), inside.data(), to);
        }
        // With a black fill, everything outside the mask becomes black. The content needs no
        // cutting to the mask first, because whatever it has outside is covered by that black
        // anyway.
        invertLine(inside, bounds.Width(), outside.GetPtr());
        return UniteRleLines(content.GetPtr(), outside.GetPtr(), to);
    });
}

void cutPixels(const IImage& image, CCutMask& mask, const CColorValue& fill, IImage& cut)
{
    const CRect& bounds = mask.Bounds();
    const int depth = BytesPerPixel(image.GetFormat());
    const CPtr<const IPixelImageReader> reader = image.GetPixelReader();
    WritePixelLines(cut, [&](int y, std::uint8_t* to) {
        // The whole row is filled first, then the runs of the mask are copied over it.
        FillPixels(to, bounds.Width(), image.GetFormat(), fill);
        if (const CStrokes inside = mask.GetStrokes(y); !inside.empty()) {
            const CPixelLine line(*reader, bounds.Top + y);
            // Runs are in the cut's columns, so the bounds' left side leads back to the image's.
            // With bounds from -3 on and 3 bytes per pixel, the run 3 to 8 copies 15 bytes from
            // byte 0 of the line to byte 9 of the cut.
            for (const CRleStroke run : inside) {
                std::copy_n(
                    line.Get() + (bounds.Left + run.Start) * depth, run.Length() * depth, to + run.Start * depth);
            }
        }
    });
}

CPtr<IImage> cutRegion(const IImage& image, const CCutParams& params, ICompoundCoordinatesConverter* converter)
{
    Require(params.Region != nullptr, "the region to cut is null");
    CCutMask mask(*params.Region, image.GetInfo());
    CPtr<IImage> cut = CreateImageLike(image, mask.Bounds().Size());
    if (image.GetFormat() == TInternalImageFormat::Bilevel) {
        cutStrokes(image, mask, params.Fill.Bilevel == 0, *cut);
    } else {
        cutPixels(image, mask, params.Fill, *cut);
    }
    AppendMap(converter, {.Offset = mask.Bounds().TopLeft()});
    return cut;
}

const CClassRegistration registrations[] = {
    RegisterClass<CCutRectParams>(L"Image.CutRectParams"),
    RegisterClass<CTransformer<CCutRectParams, cutRect>>(L"Image.CutRectTransformer"),
    RegisterClass<CCutParams>(L"Image.CutParams"),
    RegisterClass<CTransformer<CCutParams, cutRegion>>(L"Image.CutTransformer"),
};

} // namespace

void CopyPixels(const IImage& source, CPoint origin, IImage& target)
{
    // The target's size sets the size of the block, which must lie inside the source at the
    // origin. Both images must have the same format.
    const int width = target.GetInfo().Width;
    if (source.GetFormat() == TInternalImageFormat::Bilevel) {
        const CPtr<const IRLEImageReader> reader = source.GetRleReader();
        WriteRleLines(target, [&](int y, CRleStroke* to) {
            return CutLine(CRleLine(*reader, origin.Y + y).Get(), origin.X, origin.X + width, origin.X, to);
        });
        return;
    }
    const int depth = BytesPerPixel(source.GetFormat());
    const CPtr<const IPixelImageReader> reader = source.GetPixelReader();
    WritePixelLines(target, [&](int y, std::uint8_t* to) {
        std::copy_n(CPixelLine(*reader, origin.Y + y).Get() + origin.X * depth, width * depth, to);
    });
}

} // namespace Image
