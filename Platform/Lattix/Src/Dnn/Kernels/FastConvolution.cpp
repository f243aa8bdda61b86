#include "FastConvolution.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "Dnn/Kernels/FastConvolution.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace Lattix::Kernels::HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;
using D = hn::ScalableTag<float>;
using V = hn::Vec<D>;

constexpr int Lanes = static_cast<int>(hn::MaxLanes(D()));
// Accumulators that the registers hold beside the weights of one step: 32 registers with 16 lanes, else 16.
constexpr int Accumulators = Lanes == 16 ? 24 : 12;

// The first count values of a vector, for the tails of rows of channels. Masked loads and stores of every instruction
// set would touch the whole vector's memory, which may lie beyond the buffer.
HWY_INLINE V loadFirst(D d, const float* from, int count)
{
    HWY_ALIGN float values[Lanes] = {};
    for (int index = 0; index < count && index < Lanes; ++index) {
        values[index] = from[index];
    }
    return hn::Load(d, values);
}

HWY_INLINE void storeFirst(D d, V value, float* to, int count)
{
    HWY_ALIGN float values[Lanes];
    hn::Store(value, d, values);
    for (int index = 0; index < count && index < Lanes; ++index) {
        to[index] = values[index];
    }
}

// Where a tile reads and writes.
struct CTileArgs {
    const float* Input;     // the first tap of the tile's first pixel
    std::size_t PixelStep;  // between the tile's pixels in the input
    std::size_t RowStep;    // between rows of taps
    std::size_t ColumnStep; // between columns of taps
    const float* Weights;   // the panel
    const float* Residual;  // at the tile's first output, or null
    float* Output;          // the tile's first output
    int Channels;           // output channels of the whole layer, between the tile's pixels in the output
    int Valid;              // output channels of the panel that exist
    // The end of the band's outputs, when whatever follows a pixel there is written after the pixel: a single panel
    // and no residual to read there. Null otherwise.
    const float* OverwrittenBefore;
};

// Adds the residual to the first count outputs at `at` and stores them. A vector that a pixel does not fill is
// stored whole where the outputs past the pixel are written later, which costs far less than storing it lane by lane.
HWY_INLINE void storeOutputs(D d, V value, const CTileArgs& args, std::size_t at, int count)
{
    if (args.Residual != nullptr) {
        value =
            hn::Add(value, count >= Lanes ? hn::LoadU(d, args.Residual + at) : loadFirst(d, args.Residual + at, count));
    }
    if (count >= Lanes || (args.OverwrittenBefore != nullptr && args.Output + at + Lanes <= args.OverwrittenBefore)) {
        hn::StoreU(value, d, args.Output + at);
    } else {
        storeFirst(d, value, args.Output + at, count);
    }
}

struct CEpilogue {
    CActivationDesc Activation;

    HWY_INLINE V Apply(D d, V value) const
    {
        switch (Activation.Type) {
            case TActivationFunction::None:
                return value;
            case TActivationFunction::ReLU:
                value = hn::Max(value, hn::Zero(d));
                return Activation.Param > 0 ? hn::Min(value, hn::Set(d, Activation.Param)) : value;
            case TActivationFunction::LeakyReLU:
                return hn::IfThenElse(value > hn::Zero(d), value, hn::Mul(value, hn::Set(d, Activation.Param)));
        }
        return value;
    }
};

// MR pixels by NV vectors of output channels, accumulated in registers over every tap and input channel.
template<int MR, int NV>
HWY_NOINLINE void tile(const CConvParams& params, const CTileArgs& args, const CEpilogue& epilogue)
{
    const D d;
    V sums[MR][NV];
    const float* weights = args.Weights;
    for (int v = 0; v < NV; ++v) {
        const V bias = hn::LoadU(d, weights + v * Lanes);
        for (int m = 0; m < MR; ++m) {
            sums[m][v] = bias;
        }
    }
    weights += NV * Lanes;
    const int channels = params.InputChannels;
    const auto step = [&](const float* tap, int channel) {
        V w[NV];
        for (int v = 0; v < NV; ++v) {
            w[v] = hn::LoadU(d, weights + v * Lanes);
        }
        weights += NV * Lanes;
        for (int m = 0; m < MR; ++m) {
            const V a = hn::Set(d, tap[m * args.PixelStep + channel]);
            for (int v = 0; v < NV; ++v) {
                sums[m][v] = hn::MulAdd(a, w[v], sums[m][v]);
            }
        }
    };
    if (channels == 1 && params.FilterHeight == 3 && params.FilterWidth == 3) {
        // A single input channel has only nine steps between the set-up and the stores: they are unrolled, so that
        // the sums stay in registers throughout.
        for (int ky = 0; ky < 3; ++ky) {
            for (int kx = 0; kx < 3; ++kx) {
                step(args.Input + ky * args.RowStep + kx * args.ColumnStep, 0);
            }
        }
    } else {
        for (int ky = 0; ky < params.FilterHeight; ++ky) {
            for (int kx = 0; kx < params.FilterWidth; ++kx) {
                const float* tap = args.Input + ky * args.RowStep + kx * args.ColumnStep;
                for (int channel = 0; channel < channels; ++channel) {
                    step(tap, channel);
                }
            }
        }
    }
    if (args.Residual == nullptr && args.Valid >= NV * Lanes) {
        // Whole vectors only: the sums go from registers to memory.
        for (int m = 0; m < MR; ++m) {
            for (int v = 0; v < NV; ++v) {
                hn::StoreU(epilogue.Apply(d, sums[m][v]), d,
                    args.Output + static_cast<std::size_t>(m) * args.Channels + v * Lanes);
            }
        }
        return;
    }
    // Pixel by pixel, in order, so that a whole vector stored past a pixel's outputs lands before the next pixel's.
    for (int m = 0; m < MR; ++m) {
        for (int v = 0; v < NV && v * Lanes < args.Valid; ++v) {
            const std::size_t at = static_cast<std::size_t>(m) * args.Channels + v * Lanes;
            storeOutputs(d, epilogue.Apply(d, sums[m][v]), args, at, args.Valid - v * Lanes);
        }
    }
}

// The outputs that one vector of a paired layer holds (a single lane never pairs).
constexpr int HalfLanes = Lanes > 1 ? Lanes / 2 : 1;

// Whether a layer's outputs fill more than half of one vector and no more (8 of them with AVX2) and the run of inputs
// under each row of taps, contiguous without dilation, pairs up. A tile with one vector of outputs does one
// multiply-add per input that it broadcasts, so the loads, not the multiply-adds, would set its pace. Paired, each
// output takes two lanes, which sum its products with the even and the odd inputs of each run; one broadcast of two
// neighbouring inputs then feeds two vectors of weights, and the two halves of each sum meet before the activation.
bool isPaired(const CConvParams& params)
{
    return Lanes >= 4 && !params.IsChannelwise && params.DilationWidth == 1 && 2 * params.FilterCount > Lanes
        && params.FilterCount <= Lanes && params.FilterWidth * params.InputChannels % 2 == 0;
}

// The outputs of either half of a paired layer, in order: the even lanes of both plus their odd lanes.
HWY_INLINE V joinPairs(D d, V low, V high)
{
#if HWY_TARGET == HWY_SCALAR
    (void)d;
    (void)high;
    return low; // one lane never pairs
#else
    return hn::Add(hn::ConcatEven(d, high, low), hn::ConcatOdd(d, high, low));
#endif
}

// The outputs of MR pixels of a paired layer, two vectors a pixel: the first holds outputs 0 to Lanes / 2 - 1, each
// as a lane of even and a lane of odd inputs, the second the rest.
template<int MR>
HWY_NOINLINE void pairedTile(const CConvParams& params, const CTileArgs& args, const CEpilogue& epilogue)
{
    const D d;
    const hn::Repartition<double, D> dPairs;
    V sums[MR][2];
    const float* weights = args.Weights;
    for (int v = 0; v < 2; ++v) {
        const V bias = hn::LoadU(d, weights + v * Lanes);
        for (int m = 0; m < MR; ++m) {
            sums[m][v] = bias;
        }
    }
    weights += 2 * Lanes;
    const int run = params.FilterWidth * params.InputChannels;
    for (int ky = 0; ky < params.FilterHeight; ++ky) {
        const float* line = args.Input + ky * args.RowStep;
        for (int at = 0; at < run; at += 2, weights += 2 * Lanes) {
            const V low = hn::LoadU(d, weights);
            const V high = hn::LoadU(d, weights + Lanes);
            for (int m = 0; m < MR; ++m) {
                double pair = 0;
                std::memcpy(&pair, line + m * args.PixelStep + at, sizeof(pair));
                const V a = hn::BitCast(d, hn::Set(dPairs, pair));
                sums[m][0] = hn::MulAdd(a, low, sums[m][0]);
                sums[m][1] = hn::MulAdd(a, high, sums[m][1]);
            }
        }
    }
    for (int m = 0; m < MR; ++m) {
        const V total = joinPairs(d, sums[m][0], sums[m][1]);
        storeOutputs(d, epilogue.Apply(d, total), args, static_cast<std::size_t>(m) * args.Channels, args.Valid);
    }
}

// Covers a row of outputs with tiles of nearly equal width: 13 pixels are 7 + 6, not 12 + 1.
template<int MR, int NV, bool Paired>
void row(const CConvParams& params, CTileArgs args, int width, const CEpilogue& epilogue)
{
    const int tiles = (width + MR - 1) / MR;
    for (int wide = width - tiles * (MR - 1); wide > 0; --wide, width -= MR) {
        if constexpr (Paired) {
            pairedTile<MR>(params, args, epilogue);
        } else {
            tile<MR, NV>(params, args, epilogue);
        }
        args.Input += MR * args.PixelStep;
        args.Output += static_cast<std::ptrdiff_t>(MR) * args.Channels;
        if (args.Residual != nullptr) {
            args.Residual += static_cast<std::ptrdiff_t>(MR) * args.Channels;
        }
    }
    if constexpr (MR > 1) {
        if (width > 0) {
            row<MR - 1, NV, Paired>(params, args, width, epilogue);
        }
    }
}

int vectorsPerPanel(const CConvParams& params)
{
    const int vectors = (params.FilterCount + Lanes - 1) / Lanes;
    return vectors == 1 ? 1 : vectors % 3 == 0 ? 3 : 2;
}

// The one panel of a paired layer: the free terms, then two vectors for each pair of a run, each lane the weight of
// its output at the even or the odd input of the pair.
std::unique_ptr<CPanels> packPairs(const CPackedConv& conv)
{
    const CConvParams& params = conv.Params();
    const int run = params.FilterWidth * params.InputChannels;
    const std::size_t depth = static_cast<std::size_t>(params.FilterHeight) * run;
    auto panels = std::make_unique<CPanels>();
    panels->Lanes = Lanes;
    panels->Block = Lanes;
    panels->IsPaired = true;
    panels->PanelSize = (1 + depth / 2) * 2 * Lanes;
    panels->Weights = hwy::AllocateAligned<float>(panels->PanelSize);
    std::fill_n(panels->Weights.get(), panels->PanelSize, 0.F);
    const float* filter = conv.Filter().data();
    for (int out = 0; out < params.FilterCount; ++out) {
        // Lane 2k of either vector takes the even inputs of output k of its half, lane 2k + 1 the odd ones.
        float* to = panels->Weights.get() + out / HalfLanes * Lanes + 2 * (out % HalfLanes);
        to[0] = conv.FreeTerm().empty() ? 0.F : conv.FreeTerm()[out];
        for (std::size_t index = 0; index < depth; ++index) {
            to[(1 + index / 2) * 2 * Lanes + index % 2] = filter[out * depth + index];
        }
    }
    return panels;
}

std::unique_ptr<CPanels> pack(const CPackedConv& conv)
{
    const CConvParams& params = conv.Params();
    const int taps = params.FilterHeight * params.FilterWidth;
    auto panels = std::make_unique<CPanels>();
    panels->Lanes = Lanes;
    const float* filter = conv.Filter().data();
    const float* freeTerm = conv.FreeTerm().empty() ? nullptr : conv.FreeTerm().data();
    if (params.IsChannelwise) {
        const int padded = (params.InputChannels + Lanes - 1) / Lanes * Lanes;
        panels->Block = padded;
        panels->PanelSize = static_cast<std::size_t>(1 + taps) * padded;
        panels->Weights = hwy::AllocateAligned<float>(panels->PanelSize);
        std::fill_n(panels->Weights.get(), panels->PanelSize, 0.F);
        for (int channel = 0; channel < params.InputChannels; ++channel) {
            panels->Weights[channel] = freeTerm != nullptr ? freeTerm[channel] : 0.F;
            for (int tap = 0; tap < taps; ++tap) {
                panels->Weights[(1 + tap) * padded + channel] = filter[tap * params.InputChannels + channel];
            }
        }
        return panels;
    }
    if (isPaired(params)) {
        return packPairs(conv);
    }
    const int block = vectorsPerPanel(params) * Lanes;
    const int count = (params.FilterCount + block - 1) / block;
    const std::size_t depth = static_cast<std::size_t>(taps) * params.InputChannels;
    panels->Block = block;
    panels->PanelSize = (1 + depth) * block;
    panels->Weights = hwy::AllocateAligned<float>(panels->PanelSize * count);
    std::fill_n(panels->Weights.get(), panels->PanelSize * count, 0.F);
    for (int out = 0; out < params.FilterCount; ++out) {
        float* to = panels->Weights.get() + out / block * panels->PanelSize + out % block;
        to[0] = freeTerm != nullptr ? freeTerm[out] : 0.F;
        for (std::size_t index = 0; index < depth; ++index) {
            to[(1 + index) * block] = filter[out * depth + index];
        }
    }
    return panels;
}

const CPanels& panelsOf(const CPackedConv& conv)
{
    CPackedConv::CFast& fast = conv.Fast();
    const std::lock_guard lock(fast.Mutex);
    for (const std::unique_ptr<CPanels>& panels : fast.Packs) {
        if (panels->Lanes == Lanes) {
            return *panels;
        }
    }
    return *fast.Packs.emplace_back(pack(conv));
}

// Where a band's input lies for the tiles: the first tap of the band's first output, the steps between outputs along
// each side, and those between the taps of a window.
struct CBandInput {
    const float* Image;
    std::size_t OutputRowStep;
    std::size_t PixelStep;
    std::size_t RowStep;
    std::size_t ColumnStep;
};

// A band of output rows, output and residual at its first.
template<int NV, bool Paired>
void regularBand(const CConvParams& params, const CPanels& panels, const CBandInput& input, int outRows, int outWidth,
    const float* residual, float* output)
{
    constexpr int MR = Paired ? Accumulators / 2 : NV == 1 ? 12 : Accumulators / NV;
    const int panelCount = (params.FilterCount + panels.Block - 1) / panels.Block;
    const CEpilogue epilogue{params.Activation};
    // A 1 x 1 convolution of stride 1 reads its pixels one after another from row to row: the band is one long row,
    // which tiles of nearly equal width cover with no short tile at the end of each image row.
    const bool isFlat = params.FilterHeight == 1 && params.FilterWidth == 1 && params.StrideHeight == 1
        && params.StrideWidth == 1 && params.PaddingHeight == 0 && params.PaddingWidth == 0;
    const int rows = isFlat ? 1 : outRows;
    const float* end = panelCount == 1 && residual == nullptr
        ? output + static_cast<std::size_t>(outRows) * outWidth * params.FilterCount
        : nullptr;
    const int width = isFlat ? outRows * outWidth : outWidth;
    for (int panel = 0; panel < panelCount; ++panel) {
        for (int y = 0; y < rows; ++y) {
            const std::size_t at = static_cast<std::size_t>(y) * outWidth * params.FilterCount + panel * panels.Block;
            CTileArgs args{input.Image + static_cast<std::size_t>(y) * input.OutputRowStep, input.PixelStep,
                input.RowStep, input.ColumnStep, panels.Weights.get() + panel * panels.PanelSize,
                residual != nullptr ? residual + at : nullptr, output + at, params.FilterCount,
                std::min(panels.Block, params.FilterCount - panel * panels.Block), end};
            row<MR, NV, Paired>(params, args, width, epilogue);
        }
    }
}

// The values of a band's input, and the count of weights (1 MB of them, twice the second-level cache of the
// processors measured) beyond which a layer takes larger bands.
constexpr std::size_t BandValues = 32768;
constexpr std::size_t LargeWeights = 262144;

// Output rows of a band of bandValues input values, rowInput of them a row; a multiple of `multiple` rows, unless the
// output has fewer.
int bandRows(std::size_t bandValues, std::size_t rowInput, int outHeight, int multiple = 1)
{
    const int rows = std::clamp(static_cast<int>(bandValues / std::max<std::size_t>(rowInput, 1)), 1, 64);
    return std::min(std::max(rows / multiple, 1) * multiple, outHeight);
}

// One side, rows or columns, of the copy that a band of a padded convolution reads. A padded side holds the lines of
// the padded image from the first that the outputs read to the last, shared by windows that overlap. A gathered side
// holds the taps of each output's window one after another. The shorter is taken: under a stride beyond the filter,
// a tall dilation or a padding far wider than the image, most padded lines would go unread, yet be made again for
// every band.
struct CCopySide {
    int Stride;
    int Filter;
    int Dilation;
    int Padding;
    bool IsGathered;

    CCopySide(int stride, int filter, int dilation, int padding, int outputs) :
        Stride(stride),
        Filter(filter),
        Dilation(dilation),
        Padding(padding),
        IsGathered(static_cast<std::int64_t>(outputs) * filter < paddedLines(outputs))
    {}

    std::size_t Lines(int outputs) const
    {
        return static_cast<std::size_t>(
            IsGathered ? static_cast<std::int64_t>(outputs) * Filter : paddedLines(outputs));
    }
    // Lines of the copy between the windows of two outputs, and between two taps of a window.
    std::size_t OutputStep() const { return IsGathered ? Filter : Stride; }
    std::size_t TapStep() const { return IsGathered ? 1 : Dilation; }
    // The input line that copy line `line` holds when the copy starts at output `first`; one outside [0, size) reads
    // as zeros.
    std::int64_t Source(int first, std::int64_t line) const
    {
        if (!IsGathered) {
            return static_cast<std::int64_t>(first) * Stride - Padding + line;
        }
        return (first + line / Filter) * Stride - Padding + line % Filter * Dilation;
    }

private:
    std::int64_t paddedLines(int outputs) const
    {
        return static_cast<std::int64_t>(outputs - 1) * Stride + static_cast<std::int64_t>(Filter - 1) * Dilation + 1;
    }
};

// The input of a run: height x width pixels as the convolution sees them, each value of the source standing for a
// block of RowCopies x ColumnCopies of them.
struct CImage {
    const float* Values;
    int Height;
    int Width;
    int RowCopies;
    int ColumnCopies;

    bool IsCopied() const { return RowCopies > 1 || ColumnCopies > 1; }
};

// One pixel's channels, whole vectors and then a last one that overlaps the one before it when they leave a part.
HWY_INLINE void copyPixel(const float* from, float* to, std::size_t channels)
{
    const D d;
    if (channels < static_cast<std::size_t>(Lanes)) {
        std::copy_n(from, channels, to);
        return;
    }
    for (std::size_t at = 0; at + Lanes <= channels; at += Lanes) {
        hn::StoreU(hn::LoadU(d, from + at), d, to + at);
    }
    if (channels % Lanes != 0) {
        hn::StoreU(hn::LoadU(d, from + channels - Lanes), d, to + channels - Lanes);
    }
}

// The input of one band of output rows with zeros where the windows leave the image, so that the tiles need no edge
// cases. Since each side is the shorter of its two forms, the copy holds no more values than the band's windows,
// which the convolution reads for every panel of output channels. A vector more keeps loads of the last pixel inside.
// Copies of a source's pixels are made here, so that the image of the copies is never made whole.
class CPaddedBand {
public:
    CPaddedBand(IMathEngine& engine, const CConvParams& params, std::size_t bandValues, const CImage& image,
        int outHeight, int outWidth, int multiple) :
        params(params),
        image(image),
        outWidth(outWidth),
        columns(params.StrideWidth, params.FilterWidth, params.DilationWidth, params.PaddingWidth, outWidth),
        pitch(columns.Lines(outWidth) * params.InputChannels),
        rows(params.StrideHeight, params.FilterHeight, params.DilationHeight, params.PaddingHeight,
            bandRows(bandValues, pitch * params.StrideHeight, outHeight)),
        // Gathered rows stay the shorter form for the bands of their own size: fewer outputs when the filter is taller
        // than the stride, any number otherwise.
        band(bandRows(bandValues, pitch * rows.OutputStep(), outHeight, multiple)),
        buffer(engine, rows.Lines(band) * pitch + Lanes)
    {
        std::fill_n(buffer.Handle().Address() + rows.Lines(band) * pitch, Lanes, 0.F);
    }

    // Output rows of a band.
    int Rows() const { return band; }

    // The input of output rows [first, last).
    CBandInput Fill(int first, int last)
    {
        float* to = buffer.Handle().Address();
        const std::size_t line = static_cast<std::size_t>(image.Width / image.ColumnCopies) * params.InputChannels;
        const auto lines = static_cast<std::int64_t>(rows.Lines(last - first));
        std::int64_t previous = -1;
        for (std::int64_t index = 0; index < lines; ++index, to += pitch) {
            const std::int64_t y = rows.Source(first, index);
            const std::int64_t source = y < 0 || y >= image.Height ? -1 : y / image.RowCopies;
            if (source < 0) {
                std::fill_n(to, pitch, 0.F);
            } else if (source == previous) {
                std::copy_n(to - pitch, pitch, to);
            } else {
                fillLine(image.Values + static_cast<std::size_t>(source) * line, to);
            }
            previous = source;
        }
        const std::size_t channels = params.InputChannels;
        return {buffer.Handle().Address(), rows.OutputStep() * pitch, columns.OutputStep() * channels,
            rows.TapStep() * pitch, columns.TapStep() * channels};
    }

private:
    const CConvParams& params;
    CImage image;
    int outWidth;
    CCopySide columns;
    std::size_t pitch;
    CCopySide rows;
    int band;
    CFloatStackBuffer buffer;

    void fillLine(const float* from, float* to) const
    {
        const std::size_t channels = params.InputChannels;
        const auto lines = static_cast<std::int64_t>(columns.Lines(outWidth));
        if (!columns.IsGathered) {
            const std::int64_t begin = std::min<std::int64_t>(columns.Padding, lines);
            const std::int64_t end = std::min<std::int64_t>(begin + image.Width, lines);
            to = std::fill_n(to, begin * channels, 0.F);
            if (image.ColumnCopies == 1) {
                to = std::copy_n(from, (end - begin) * channels, to);
            } else {
                for (std::int64_t x = 0; x < end - begin; ++x, to += channels) {
                    copyPixel(from + static_cast<std::size_t>(x / image.ColumnCopies) * channels, to, channels);
                }
            }
            std::fill_n(to, (lines - end) * channels, 0.F);
            return;
        }
        for (std::int64_t index = 0; index < lines; ++index, to += channels) {
            const std::int64_t x = columns.Source(0, index);
            if (x < 0 || x >= image.Width) {
                std::fill_n(to, channels, 0.F);
            } else {
                copyPixel(from + static_cast<std::size_t>(x / image.ColumnCopies) * channels, to, channels);
            }
        }
    }
};

void RunImpl(const CPackedConv& conv, IMathEngine& engine, const float* input, int height, int width,
    const float* residual, float* output, const CFusion& fusion);

// The maxima of the 2 x 2 windows of stride 2 over a band of rows x width pixels, each from minus infinity over its
// four pixels in rows and columns order, as the max pooling takes them.
void poolMaxima(const float* __restrict band, int rows, int width, int channels, float* __restrict to)
{
    const std::ptrdiff_t right = channels;
    const std::ptrdiff_t below = static_cast<std::ptrdiff_t>(width) * channels;
    for (int y = 0; y < rows / 2; ++y) {
        const float* row = band + 2 * y * below;
        for (int x = 0; x < width / 2; ++x, to += channels) {
            const float* pixel = row + 2 * x * right;
            for (int channel = 0; channel < channels; ++channel) {
                const float first = std::max(-std::numeric_limits<float>::infinity(), pixel[channel]);
                const float top = std::max(first, pixel[right + channel]);
                to[channel] = std::max(std::max(top, pixel[below + channel]), pixel[below + right + channel]);
            }
        }
    }
}

// Where the bands of a run go: to the output, or through a scratch band into the 1 x 1 convolution or the pooling
// that follows. Bands of a pooled run start at even rows.
class CBandOutput {
public:
    CBandOutput(
        IMathEngine& engine, const CConvParams& params, const CFusion& fusion, int band, int outWidth, float* output) :
        engine(engine),
        fusion(fusion),
        channels(params.FilterCount),
        outWidth(outWidth),
        rowValues(static_cast<std::size_t>(outWidth) * params.FilterCount),
        output(output),
        isThrough(fusion.Pointwise != nullptr || fusion.PoolsMaxima),
        // One value when unused, so that the engine keeps its scratch of this depth from run to run.
        scratch(engine, isThrough ? band * rowValues : 1)
    {}

    // Where the band that starts at output row `first` is written.
    float* At(int first) const { return isThrough ? scratch.Handle().Address() : output + first * rowValues; }
    // The band of rows [first, last) is written.
    void Finish(int first, int last) const
    {
        if (fusion.Pointwise != nullptr) {
            const std::size_t at = static_cast<std::size_t>(first) * outWidth * fusion.Pointwise->Params().FilterCount;
            RunImpl(*fusion.Pointwise, engine, scratch.Handle().Address(), last - first, outWidth, nullptr, output + at,
                {});
        } else if (fusion.PoolsMaxima) {
            const std::size_t at = static_cast<std::size_t>(first / 2) * (outWidth / 2) * channels;
            poolMaxima(scratch.Handle().Address(), last - first, outWidth, channels, output + at);
        }
    }

private:
    IMathEngine& engine;
    const CFusion& fusion;
    int channels;
    int outWidth;
    std::size_t rowValues;
    float* output;
    bool isThrough;
    CFloatStackBuffer scratch;
};

template<int NV, bool Paired = false>
void regularRows(const CConvParams& params, const CPanels& panels, IMathEngine& engine, const CImage& image,
    int outHeight, int outWidth, const float* residual, float* output, const CFusion& fusion)
{
    // Bands of rows whose input stays in the cache while every panel passes over it. Weights beyond the second-level
    // cache come from further out once a band, and then take longer than the band's input (a layer of 512 filters
    // of 3 x 3 x 512 has 9.4 MB of them over rows of 30 KB): the bands of such layers hold four times the input.
    const std::size_t weights = panels.PanelSize * ((params.FilterCount + panels.Block - 1) / panels.Block);
    const std::size_t bandValues = weights > LargeWeights ? 4 * BandValues : BandValues;
    const std::size_t rowValues = static_cast<std::size_t>(outWidth) * params.FilterCount;
    const auto residualAt = [&](int first) { return residual != nullptr ? residual + first * rowValues : nullptr; };
    if (params.PaddingHeight > 0 || params.PaddingWidth > 0 || image.IsCopied()) {
        const int multiple = fusion.PoolsMaxima ? 2 : 1;
        CPaddedBand padded(engine, params, bandValues, image, outHeight, outWidth, multiple);
        const CBandOutput out(engine, params, fusion, padded.Rows(), outWidth, output);
        for (int first = 0; first < outHeight; first += padded.Rows()) {
            const int last = std::min(first + padded.Rows(), outHeight);
            regularBand<NV, Paired>(
                params, panels, padded.Fill(first, last), last - first, outWidth, residualAt(first), out.At(first));
            out.Finish(first, last);
        }
        return;
    }
    const std::size_t channels = params.InputChannels;
    const std::size_t pitch = image.Width * channels;
    const int band = bandRows(bandValues, pitch * params.StrideHeight, outHeight, fusion.PoolsMaxima ? 2 : 1);
    const CBandOutput out(engine, params, fusion, band, outWidth, output);
    for (int first = 0; first < outHeight; first += band) {
        const int last = std::min(first + band, outHeight);
        const CBandInput direct{image.Values + static_cast<std::size_t>(first) * params.StrideHeight * pitch,
            params.StrideHeight * pitch, params.StrideWidth * channels, params.DilationHeight * pitch,
            params.DilationWidth * channels};
        regularBand<NV, Paired>(params, panels, direct, last - first, outWidth, residualAt(first), out.At(first));
        out.Finish(first, last);
    }
}

// Where the windows of a channel-wise convolution lie wholly inside the image along one side: outputs [begin, end).
struct CInside {
    int Begin;
    int End;

    CInside(int size, int outSize, int filter, int stride, int padding, int dilation)
    {
        Begin = std::min((padding + stride - 1) / stride, outSize);
        const int reach = size - 1 - (filter - 1) * dilation + padding;
        End = std::clamp(reach < 0 ? 0 : reach / stride + 1, Begin, outSize);
    }
};

// A pixel whose window leaves the image: the taps outside are left out, as the plain convolution leaves them.
void channelwiseBorderPixel(const CConvParams& params, const CPanels& panels, const float* input, int height, int width,
    int y, int x, const float* residual, float* output)
{
    const D d;
    const int channels = params.InputChannels;
    const CEpilogue epilogue{params.Activation};
    const int top = y * params.StrideHeight - params.PaddingHeight;
    const int left = x * params.StrideWidth - params.PaddingWidth;
    for (int channel = 0; channel < channels; channel += Lanes) {
        const float* weights = panels.Weights.get() + channel;
        const int count = std::min(channels - channel, Lanes);
        V sum = hn::Load(d, weights);
        for (int tap = 0; tap < params.FilterHeight * params.FilterWidth; ++tap) {
            const int iy = top + tap / params.FilterWidth * params.DilationHeight;
            const int ix = left + tap % params.FilterWidth * params.DilationWidth;
            if (iy >= 0 && iy < height && ix >= 0 && ix < width) {
                const float* pixel = input + (static_cast<std::size_t>(iy) * width + ix) * channels + channel;
                const V values = count == Lanes ? hn::LoadU(d, pixel) : loadFirst(d, pixel, count);
                sum = hn::MulAdd(values, hn::Load(d, weights + (1 + tap) * panels.Block), sum);
            }
        }
        V value = epilogue.Apply(d, sum);
        if (residual != nullptr) {
            value = hn::Add(value, loadFirst(d, residual + channel, count));
        }
        if (count == Lanes) {
            hn::StoreU(value, d, output + channel);
        } else {
            storeFirst(d, value, output + channel, count);
        }
    }
}

// Pixels of a row that the channel-wise kernel takes for one vector of channels at a time.
constexpr int ChannelwiseBlock = 16;

// The channel-wise convolution of Taps taps (any number when Taps is 0) over a few pixels of a row whose windows lie
// inside the image, one vector of channels at a time: the free terms and weights of a vector stay in registers while
// the pixels pass, each summed from its free term over the taps in order. The last vector of a pixel whose channels
// do not fill it reads no further than the pixel.
template<int Taps>
void channelwisePixels(const CConvParams& params, const CPanels& panels, const std::size_t* offsets,
    const float* pixels, int count, const float* residual, float* output)
{
    const D d;
    const int channels = params.InputChannels;
    const int taps = Taps > 0 ? Taps : params.FilterHeight * params.FilterWidth;
    const std::size_t step = static_cast<std::size_t>(params.StrideWidth) * channels;
    const CEpilogue epilogue{params.Activation};
    for (int channel = 0; channel < channels; channel += Lanes) {
        const float* weights = panels.Weights.get() + channel;
        const V bias = hn::Load(d, weights);
        V registers[Taps > 0 ? Taps : 1];
        for (int tap = 0; tap < Taps; ++tap) {
            registers[tap] = hn::Load(d, weights + (1 + tap) * panels.Block);
        }
        const auto weightOf = [&](int tap) {
            return Taps > 0 ? registers[tap] : hn::Load(d, weights + (1 + tap) * panels.Block);
        };
        const int left = std::min(channels - channel, Lanes);
        for (int x = 0; x < count; ++x) {
            const float* pixel = pixels + x * step + channel;
            V sum = bias;
            for (int tap = 0; tap < taps; ++tap) {
                const V values =
                    left == Lanes ? hn::LoadU(d, pixel + offsets[tap]) : loadFirst(d, pixel + offsets[tap], left);
                sum = hn::MulAdd(values, weightOf(tap), sum);
            }
            V value = epilogue.Apply(d, sum);
            const std::size_t at = static_cast<std::size_t>(x) * channels + channel;
            if (residual != nullptr) {
                value = hn::Add(value, loadFirst(d, residual + at, left));
            }
            if (left == Lanes) {
                hn::StoreU(value, d, output + at);
            } else {
                storeFirst(d, value, output + at, left);
            }
        }
    }
}

// Reads the image as it is: the pixels whose windows leave it go one by one.
void channelwise(const CConvParams& params, const CPanels& panels, const float* input, int height, int width,
    int outHeight, int outWidth, const float* residual, float* output)
{
    const int channels = params.InputChannels;
    const int taps = params.FilterHeight * params.FilterWidth;
    const std::size_t pitch = static_cast<std::size_t>(width) * channels;
    std::vector<std::size_t> offsets(taps);
    for (int tap = 0; tap < taps; ++tap) {
        offsets[tap] = tap / params.FilterWidth * params.DilationHeight * pitch
            + static_cast<std::size_t>(tap % params.FilterWidth) * params.DilationWidth * channels;
    }
    const CInside rows(
        height, outHeight, params.FilterHeight, params.StrideHeight, params.PaddingHeight, params.DilationHeight);
    const CInside columns(
        width, outWidth, params.FilterWidth, params.StrideWidth, params.PaddingWidth, params.DilationWidth);
    const auto border = [&](int y, int x) {
        const std::size_t at = (static_cast<std::size_t>(y) * outWidth + x) * channels;
        channelwiseBorderPixel(
            params, panels, input, height, width, y, x, residual != nullptr ? residual + at : nullptr, output + at);
    };
    for (int y = 0; y < outHeight; ++y) {
        if (y < rows.Begin || y >= rows.End) {
            for (int x = 0; x < outWidth; ++x) {
                border(y, x);
            }
            continue;
        }
        for (int x = 0; x < columns.Begin; ++x) {
            border(y, x);
        }
        const float* line = input + static_cast<std::size_t>(y * params.StrideHeight - params.PaddingHeight) * pitch;
        for (int x = columns.Begin; x < columns.End; x += ChannelwiseBlock) {
            const int count = std::min(ChannelwiseBlock, columns.End - x);
            const float* pixels =
                line + static_cast<std::size_t>(x * params.StrideWidth - params.PaddingWidth) * channels;
            const std::size_t at = (static_cast<std::size_t>(y) * outWidth + x) * channels;
            const float* residualAt = residual != nullptr ? residual + at : nullptr;
            if (taps == 9) {
                channelwisePixels<9>(params, panels, offsets.data(), pixels, count, residualAt, output + at);
            } else {
                channelwisePixels<0>(params, panels, offsets.data(), pixels, count, residualAt, output + at);
            }
        }
        for (int x = columns.End; x < outWidth; ++x) {
            border(y, x);
        }
    }
}

void RunImpl(const CPackedConv& conv, IMathEngine& engine, const float* input, int height, int width,
    const float* residual, float* output, const CFusion& fusion)
{
    const CConvParams& params = conv.Params();
    const CPanels& panels = panelsOf(conv);
    const CImage image{
        input, height * fusion.RowCopies, width * fusion.ColumnCopies, fusion.RowCopies, fusion.ColumnCopies};
    const int outHeight = params.OutputHeight(image.Height);
    const int outWidth = params.OutputWidth(image.Width);
    if (params.IsChannelwise) {
        channelwise(params, panels, input, height, width, outHeight, outWidth, residual, output);
    } else if (panels.IsPaired) {
        regularRows<2, true>(params, panels, engine, image, outHeight, outWidth, residual, output, fusion);
    } else if (panels.Block == Lanes) {
        regularRows<1>(params, panels, engine, image, outHeight, outWidth, residual, output, fusion);
    } else if (panels.Block == 2 * Lanes) {
        regularRows<2>(params, panels, engine, image, outHeight, outWidth, residual, output, fusion);
    } else {
        regularRows<3>(params, panels, engine, image, outHeight, outWidth, residual, output, fusion);
    }
}

} // namespace Lattix::Kernels::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace Lattix::Kernels {

HWY_EXPORT(RunImpl);

void RunFast(const CPackedConv& conv, IMathEngine& engine, const float* input, int height, int width,
    const float* residual, float* output, const CFusion& fusion)
{
    HWY_DYNAMIC_DISPATCH(RunImpl)(conv, engine, input, height, width, residual, output, fusion);
}

} // namespace Lattix::Kernels
#endif
