// An A4 page at 300 dpi through the map network of the measurements, tile by tile, as an image-to-image classifier
// runs it. The time spent outside the network's runs may be at most 15% of the whole, and the heap at its peak, the
// page and the network included, at most 150 MB.
#include "Memory.h"
#include "NetworkSupport.h"
#include "PngFiles.h"
#include "Workloads.h"

#include <Folion/Classification.h>
#include <Folion/ImageModels/ImageToImageClassifier.h>
#include <Lattix/DnnWrapper.h>

#include <algorithm>
#include <chrono>
#include <memory>

namespace Benchmarks {
namespace {

using namespace Folion;

constexpr CSize A4{2480, 3508};
constexpr int TileSide = 512;

// The sample page brought to A4 at 300 dpi, nearest pixel first.
CPtr<Image::IImage> a4Page()
{
    std::string error;
    const auto sample = Example::ReadPage(FOLION_SAMPLE_DIR "/Page.png", error);
    if (!sample) {
        throw std::runtime_error("cannot read the sample page: " + error);
    }
    const Image::CImageInfo& info = (*sample)->GetInfo();
    const std::vector<std::uint8_t> gray = Image::GetPixels(**sample);
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(A4.Width) * A4.Height);
    for (int y = 0; y < A4.Height; ++y) {
        const int sourceY = static_cast<int>(std::int64_t{y} * info.Height / A4.Height);
        for (int x = 0; x < A4.Width; ++x) {
            const int sourceX = static_cast<int>(std::int64_t{x} * info.Width / A4.Width);
            pixels[static_cast<std::size_t>(y) * A4.Width + x] =
                gray[static_cast<std::size_t>(sourceY) * info.Width + sourceX] > 127 ? 255 : 0;
        }
    }
    return Image::CreateImageFromPixels(Image::TInternalImageFormat::Bilevel, {A4.Width, A4.Height, 300, 300}, pixels);
}

std::unique_ptr<CImageToImageClassifier> mapClassifier()
{
    Lattix::CDnnWrapper wrapper;
    Testing::BuildMap(wrapper.GetNet(), TileSide, false);
    wrapper.SetSourceBlobsFillers({CreateObject<Lattix::IDnnSourceBlobFiller>(L"Folion.ImageSourceBlobFiller")});
    CClassificationTargets targets;
    targets.Add(CClassificationTarget(L"Text"));
    targets.Add(CClassificationTarget(L"Picture"));
    auto classifier = std::make_unique<CImageToImageClassifier>(L"Map", CArray<CUnicodeString>{}, targets);
    classifier->SetCnnWrapper(wrapper);
    return classifier;
}

void classify(const CImageToImageClassifier& classifier, const Image::IImage* page)
{
    CArray<CPtr<Image::IImage>> maps;
    classifier.Classify(page, {}, maps, nullptr, false);
    if (maps.Size() != 2 || maps.First()->GetInfo().Width != A4.Width) {
        throw std::runtime_error("the tiling gives other maps than two of the page's size");
    }
}

template<class Work>
double leastSeconds(int rounds, Work work)
{
    double least = 1e9;
    for (int round = 0; round < rounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        work();
        least = std::min(least, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return least;
}

std::string text(const char* format, double value)
{
    char result[32];
    std::snprintf(result, sizeof(result), format, value);
    return result;
}

std::vector<CGrowth> measureTiling()
{
    std::int64_t peakBytes = 0;
    std::unique_ptr<CImageToImageClassifier> classifier;
    CPtr<Image::IImage> page;
    {
        const CHeapCounting counting;
        page = a4Page();
        classifier = mapClassifier();
        classify(*classifier, page);
        peakBytes = counting.Use().PeakBytes;
    }
    const int tiles = ((A4.Width + TileSide - 1) / TileSide) * ((A4.Height + TileSide - 1) / TileSide);
    const double whole = leastSeconds(3, [&] { classify(*classifier, page); });
    // The network as the last tile left it: its blobs have the tile's size and hold a tile.
    Lattix::CDnn& network = const_cast<Lattix::CDnnWrapper&>(classifier->GetCnnWrapper()).GetNet();
    const double run = leastSeconds(3, [&] {
        for (int tile = 0; tile < tiles; ++tile) {
            network.RunOnce();
        }
    }) / tiles;
    const double outside = 1 - tiles * run / whole;
    return {{"Tiling time",
                Text("an A4 page at 300 dpi in ", tiles, " tiles of the Map network: the share outside its runs"),
                text("%.2f s the page", whole), text("%.2f s the runs", tiles * run), outside, 0.15},
        {"Tiling memory", "the same: the heap at its peak, the page and the network included, in MB",
            text("%.1f MB", static_cast<double>(peakBytes) / 1e6), "", static_cast<double>(peakBytes) / 1e6, 150}};
}

CWorkload tilingWorkload()
{
    CWorkload workload{"Tiling", "an A4 page through the map network", 0, {}, {}, {}};
    workload.Growth = measureTiling;
    return workload;
}

const CRegistration tiling(tilingWorkload());

} // namespace
} // namespace Benchmarks
