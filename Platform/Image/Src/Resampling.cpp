// Stretching and halving. A target pixel is a weighted mean of source pixels with whole weights, rounded once, so the
// result is the same on every processor.

#include "BwImage.h"
#include "Transformer.h"

namespace Image {

namespace {

// How the target's columns, or its rows, are made of the source's. The weights of each add up to the total.
class CAxis {
public:
    struct CTap {
        std::uint16_t Source;
        std::uint16_t Weight;
    };

    static CAxis Stretching(int source, int target)
    {
        return target <= source ? averaging(source, target) : interpolating(source, target);
    }

    // The last pixel of an odd side stands for two.
    static CAxis Halving(int source)
    {
        CAxis axis(2);
        for (int first = 0; first < source; first += 2) {
            axis.add(first, 1);
            axis.add(std::min(first + 1, source - 1), 1);
            axis.endPixel();
        }
        return axis;
    }

    int Total() const { return total; }
    int Size() const { return starts.Size() - 1; }
    std::span<const CTap> operator[](int pixel) const
    {
        return {taps.GetPtr() + starts.GetPtr()[pixel], taps.GetPtr() + starts.GetPtr()[pixel + 1]};
    }

private:
    // At most 2 x MaxImageSide, which fits a weight.
    int total;
    CArray<CTap> taps;
    CArray<int> starts{0};

    explicit CAxis(int total) : total(total) {}

    void add(int source, int weight)
    {
        taps.Add({static_cast<std::uint16_t>(source), static_cast<std::uint16_t>(weight)});
    }
    void endPixel() { starts.Add(taps.Size()); }

    // On a common ruler a source pixel is `target` long and a target pixel `source` long; a weight is an overlap.
    static CAxis averaging(int source, int target)
    {
        CAxis axis(source);
        for (int start = 0; start < source * target; start += source) {
            const int end = start + source;
            for (int pixel = start / target; pixel * target < end; ++pixel) {
                axis.add(pixel, std::min((pixel + 1) * target, end) - std::max(pixel * target, start));
            }
            axis.endPixel();
        }
        return axis;
    }

    // The same ruler in halves, measured from the centre of the first source pixel.
    static CAxis interpolating(int source, int target)
    {
        const int step = 2 * target;
        CAxis axis(step);
        for (int pixel = 0; pixel < target; ++pixel) {
            const int centre = std::clamp((2 * pixel + 1) * source - target, 0, (source - 1) * step);
            axis.add(centre / step, step - centre % step);
            if (centre % step != 0) {
                axis.add(centre / step + 1, centre % step);
            }
            axis.endPixel();
        }
        return axis;
    }
};

// Makes one target row at a time: first the weighted sums down the source's columns, then their means along the row.
class CRowResampler {
public:
    CRowResampler(const IImage& source, const CAxis& columns, const CAxis& rows) :
        columns(columns), rows(rows), depth(BytesPerPixel(source.GetFormat())), sums(source.GetInfo().Width * depth)
    {}

    template<class Reader>
    void MakeRow(const Reader& reader, int y, std::uint8_t* to)
    {
        std::fill(sums.begin(), sums.end(), 0);
        for (const CAxis::CTap tap : rows[y]) {
            addRow(reader, tap);
        }
        if (depth == 1) {
            takeMeans<1>(to);
        } else {
            takeMeans<3>(to);
        }
    }

private:
    const CAxis& columns;
    const CAxis& rows;
    int depth;
    CArray<std::uint32_t> sums;

    void addRow(const IPixelImageReader& reader, CAxis::CTap tap)
    {
        const CPixelLine line(reader, tap.Source);
        std::transform(sums.begin(), sums.end(), line.Get(), sums.begin(),
            [=](std::uint32_t sum, std::uint8_t value) { return sum + tap.Weight * value; });
    }

    void addRow(const IRLEImageReader& reader, CAxis::CTap tap)
    {
        const CRleLine line(reader, tap.Source);
        for (const CRleStroke stroke : line.Get()) {
            for (std::uint32_t& sum : std::span(sums).subspan(stroke.Start, stroke.Length())) {
                sum += tap.Weight * BlackColor.Gray;
            }
        }
    }

    // Multiplying by the reciprocal is exact: the extra half keeps a quotient at least 2^-33 from a whole number.
    template<int Depth>
    void takeMeans(std::uint8_t* to) const
    {
        const std::int64_t total = std::int64_t{columns.Total()} * rows.Total();
        const double rounding = static_cast<double>(total / 2) + 0.5;
        const double reciprocal = 1.0 / static_cast<double>(total);
        const std::uint32_t* const from = sums.GetPtr();
        for (int x = 0, width = columns.Size(); x < width; ++x) {
            std::array<std::int64_t, Depth> pixel{};
            for (const CAxis::CTap tap : columns[x]) {
                for (int channel = 0; channel < Depth; ++channel) {
                    pixel[channel] += std::int64_t{tap.Weight} * from[tap.Source * Depth + channel];
                }
            }
            for (const std::int64_t sum : pixel) {
                *to++ = static_cast<std::uint8_t>((static_cast<double>(sum) + rounding) * reciprocal);
            }
        }
    }
};

void resample(const IImage& source, const CAxis& columns, const CAxis& rows, IImage& target)
{
    CRowResampler resampler(source, columns, rows);
    if (source.GetFormat() != TInternalImageFormat::Bilevel) {
        const CPtr<const IPixelImageReader> reader = source.GetPixelReader();
        WritePixelLines(target, [&](int y, std::uint8_t* to) { resampler.MakeRow(*reader, y, to); });
        return;
    }
    const CPtr<const IRLEImageReader> reader = source.GetRleReader();
    CArray<std::uint8_t> row(columns.Size());
    WriteRleLines(target, [&](int y, CRleStroke* to) {
        resampler.MakeRow(*reader, y, row.GetPtr());
        return ThresholdLine(row.GetPtr(), row.Size(), 127, to);
    });
}

struct CStretchParams final : IStretchParams {
    CImageInfo Target;

    void SetTarget(CSize size, int xResolution, int yResolution) override
    {
        Target = {size.Width, size.Height, xResolution, yResolution};
    }
};

// An image without pixels stretches to a white one.
CPtr<IImage> stretch(const IImage& image, const CStretchParams& params, ICompoundCoordinatesConverter* converter)
{
    const CImageInfo& from = image.GetInfo();
    const CImageInfo& to = params.Target;
    CPtr<IImage> result = CreateBlankImage(image.GetFormat(), to);
    if (from.Size() == to.Size()) {
        CopyPixels(image, {}, *result);
    } else if (!from.Rect().IsEmpty() && !to.Rect().IsEmpty()) {
        resample(image, CAxis::Stretching(from.Width, to.Width), CAxis::Stretching(from.Height, to.Height), *result);
    }
    AppendMap(converter, ScalingMap(from.Size(), to.Size()));
    return result;
}

struct CScaleDownTwiceParams final : IScaleDownTwiceParams {};

// What is not positive, such as an unknown resolution, stays.
int halved(int value)
{
    return value > 0 ? value - value / 2 : value;
}

CPtr<IImage> halve(const IImage& image, const CScaleDownTwiceParams&, ICompoundCoordinatesConverter* converter)
{
    const CImageInfo& from = image.GetInfo();
    CPtr<IImage> result = CreateBlankImage(image.GetFormat(),
        {halved(from.Width), halved(from.Height), halved(from.XResolution), halved(from.YResolution)});
    resample(image, CAxis::Halving(from.Width), CAxis::Halving(from.Height), *result);
    AppendMap(converter, {.From = {2, 2}});
    return result;
}

const CClassRegistration registrations[] = {
    RegisterClass<CStretchParams>(L"Image.StretchParams"),
    RegisterClass<CTransformer<CStretchParams, stretch>>(L"Image.StretchTransformer"),
    RegisterClass<CScaleDownTwiceParams>(L"Image.ScaleDownTwiceParams"),
    RegisterClass<CTransformer<CScaleDownTwiceParams, halve>>(L"Image.ScaleDownTwiceTransformer"),
};

} // namespace

} // namespace Image
