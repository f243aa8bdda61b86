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
    // The network as the last tile left it: its blobs have the tile's size and hold a tile.
    Lattix::CDnn& network = const_cast<Lattix::CDnnWrapper&>(classifier->GetCnnWrapper()).GetNet();
    // The page and the network's runs alone, in turn and in the thread's processor time, which the other programs on
    // the machine do not lengthen; the round of the median share.
    struct CRound {
        double Whole;
        double Runs;
        double Outside() const { return 1 - Runs / Whole; }
    };
    const auto processorSeconds = [](auto work) {
        const double start = ThreadSeconds();
        work();
        return ThreadSeconds() - start;
    };
    std::vector<CRound> rounds;
    for (int round = 0; round < 5; ++round) {
        const double whole = processorSeconds([&] { classify(*classifier, page); });
        const double runs = processorSeconds([&] {
            for (int tile = 0; tile < tiles; ++tile) {
                network.RunOnce();
            }
        });
        rounds.push_back({whole, runs});
    }
    std::ranges::sort(rounds, {}, &CRound::Outside);
    const CRound& median = rounds[rounds.size() / 2];
    const double outside = median.Outside();
    return {{"Tiling time",
                Text("an A4 page at 300 dpi in ", tiles, " tiles of the Map network: the share outside its runs"),
                Formatted("%.2f s the page", median.Whole), Formatted("%.2f s the runs", median.Runs), outside, 0.15},
        {"Tiling memory", "the same: the heap at its peak, the page and the network included, in MB",
            Formatted("%.1f MB", static_cast<double>(peakBytes) / 1e6), "", static_cast<double>(peakBytes) / 1e6, 150}};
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
