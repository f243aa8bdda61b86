// The barcode and picture features of one region, the photo of the reference cases, on an A4 page at 150 dpi and on
// one of sixteen times its area, the region at the same place on both. The page's derived images are made before
// anything is timed; then the larger page may cost at most half as much again.
#include "Workloads.h"

#include <Folion/Classification.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace Benchmarks {
namespace {

using namespace Folion;

// Measures whether the cost of a region's features depends on the size of the page around it.
// CPhoto reads the photo, its region and the feature names from the reference files and can paint
// the photo on a white page of a given size. CRegionOnPage sets up one such page with everything
// that Calculate needs, and measureRegion builds two, demands equal features from both and only
// then times them. The workload has no pair of timed loops; its one result is the ratio that
// measureRegion returns.
constexpr CSize SmallPage{1240, 1754};
constexpr int Offset = 400;
constexpr int CallsARound = 100;

// The reference case's photo, its region and its features of both groups.
struct CPhoto {
    int Width = 0;
    int Height = 0;
    int Resolution = 0;
    std::vector<std::uint8_t> Pixels;
    std::vector<int> Properties;
    CRect Region;
    CFeaturesSet Barcode;
    CFeaturesSet Picture;

    CPhoto()
    {
        std::ifstream page(FOLION_REFERENCE_DIR "/features/Photo.pbm", std::ios::binary);
        std::string magic;
        page >> magic >> Width >> Height;
        // Exactly one whitespace byte parts the height from the pixel data. Left unread, it would
        // become the first byte of the first row and shift all the others.
        page.get();
        // Rows of a binary PBM are padded to whole bytes: a width of 10 takes (10 + 7) / 8 = 2
        // bytes.
        const int rowBytes = (Width + 7) / 8;
        for (int y = 0; y < Height; ++y) {
            std::string row(static_cast<std::size_t>(rowBytes), '\0');
            page.read(row.data(), rowBytes);
            for (int x = 0; x < Width; ++x) {
                // The leftmost pixel is the highest bit. For x = 10 this is byte 1 shifted right
                // by 7 - 2 = 5. The result is 0 or 1, where 1 is black.
                Pixels.push_back((static_cast<std::uint8_t>(row[static_cast<std::size_t>(x / 8)]) >> (7 - x % 8)) & 1);
            }
        }
        readCase();
        // Checked after all reading, so one test covers a missing file, a short one and a wrong
        // format: a failed read leaves the stream in its failed state. The eight properties are
        // indexed later without another check.
        if (!page || magic != "P4" || Properties.size() != 8) {
            throw std::runtime_error("cannot read the reference photo");
        }
    }

    // The first word of a line decides its meaning. An "entry" line selects the set that the
    // following feature names go to, until the next such line; names under an entry other than
    // barcode and picture are skipped, as are empty lines and those starting with '#'.
    void readCase()
    {
        std::ifstream table(FOLION_REFERENCE_DIR "/features/Photo.tsv");
        CFeaturesSet* entry = nullptr;
        for (std::string line; std::getline(table, line);) {
            std::istringstream fields(line);
            std::string name;
            fields >> name;
            if (name == "resolution") {
                fields >> Resolution;
            } else if (name == "properties") {
                for (int value = 0; fields >> value;) {
                    Properties.push_back(value);
                }
            } else if (name == "region") {
                fields >> Region.Left >> Region.Top >> Region.Right >> Region.Bottom;
            } else if (name == "entry") {
                fields >> name;
                entry = name == "barcode" ? &Barcode : name == "picture" ? &Picture : nullptr;
            } else if (entry != nullptr && !name.empty() && name[0] != '#') {
                entry->Add(FromUtf8(name));
            }
        }
    }

    // A white page with the photo at the offset.
    CPtr<Image::IImage> Page(CSize size) const
    {
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(size.Width) * size.Height);
        for (int y = 0; y < Height; ++y) {
            // Row y of the photo starts at (y + 400) * page width + 400. Nothing is clipped, so
            // the photo must fit in what the small page leaves right of and below the offset: 1240
            // - 400 = 840 by 1754 - 400 = 1354 pixels.
            std::copy_n(Pixels.begin() + static_cast<std::ptrdiff_t>(y) * Width, Width,
                pixels.begin() + static_cast<std::ptrdiff_t>(y + Offset) * size.Width + Offset);
        }
        return Image::CreateImageFromPixels(
            Image::TInternalImageFormat::Bilevel, {size.Width, size.Height, Resolution, Resolution}, pixels);
    }
};

struct CRegionOnPage {
    // Held by reference, so the photo must outlive this object.
    const CPhoto& Photo;
    CPtr<Scrivant::IPageObjects> Page;
    CRect Rect;
    CPtr<Image::IRegion> Region;
    CExtendedRasterProperties Properties;

    // Members are initialized in the order of their declaration, and Region and Properties are
    // made from Rect, so Rect must stay declared before them. The first six stored properties form
    // the raster properties, the last two are passed on their own.
    CRegionOnPage(const CPhoto& photo, CSize size) :
        Photo(photo),
        Page(Scrivant::CreatePageObjects(photo.Page(size))),
        Rect{photo.Region.Left + Offset, photo.Region.Top + Offset, photo.Region.Right + Offset,
            photo.Region.Bottom + Offset},
        Region(Image::CreateRegion(Rect)),
        Properties(CSRect(Rect),
            {photo.Properties[0], photo.Properties[1], photo.Properties[2], photo.Properties[3],
                static_cast<std::int16_t>(photo.Properties[4]), static_cast<std::int16_t>(photo.Properties[5])},
            photo.Properties[6], photo.Properties[7])
    {
        // Asking for these images here has them made before the first timed call; otherwise the
        // larger page would be charged for its larger images.
        const Scrivant::IDerivedPageImages& images = Page->GetDerivedImages();
        Keep(images.GetBwImage());
        Keep(&images.GetHorizontalGradientImage());
        Keep(&images.GetVerticalGradientImage());
    }

    std::vector<double> Calculate() const
    {
        const CFeaturesCalculator calculator;
        std::vector<double> values;
        for (const CObjectFeatures& features :
            {calculator.CalculateBarcodeFeatures(Photo.Barcode, Properties, Region, Page),
                calculator.Calculate(Photo.Picture, *Region, *Page)}) {
            // The buffer belongs to the features of this turn of the loop, so its values are
            // copied out, the barcode group first and the picture group after it.
            const auto* doubles = AsDoubleFeaturesValues(features.GetFeaturesValues());
            values.insert(values.end(), doubles->GetBuffer(), doubles->GetBuffer() + doubles->Size());
        }
        return values;
    }

    // The least time of a call over five rounds of a hundred.
    double Seconds() const
    {
        // LeastSeconds times a round of a hundred calls, hence the division: a best round of 5 ms
        // gives 50 µs a call.
        return LeastSeconds(5, [&] {
            for (int call = 0; call < CallsARound; ++call) {
                Keep(Calculate());
            }
        }) / CallsARound;
    }
};

std::vector<CGrowth> measureRegion()
{
    const CPhoto photo;
    const CRegionOnPage small(photo, SmallPage);
    const CRegionOnPage large(photo, {SmallPage.Width * 4, SmallPage.Height * 4});
    // The comparison is exact, without a tolerance: the same pixels at the same place must give
    // the same numbers, or the two times would not be for the same work.
    if (small.Calculate() != large.Calculate()) {
        throw std::runtime_error("the region's features differ between the pages");
    }
    const double smallSeconds = small.Seconds();
    const double largeSeconds = large.Seconds();
    // With 50 µs on the large page and 40 µs on the small one the ratio is 1.25, within the limit
    // of 1.5.
    return {
        {"Region features", "barcode and picture features of a region, page of 16 times the area over A4 at 150 dpi",
            Formatted("%.1f µs", largeSeconds * 1e6), Formatted("%.1f µs", smallSeconds * 1e6),
            largeSeconds / smallSeconds, 1.5}};
}

CWorkload regionWorkload()
{
    CWorkload workload{"RegionFeatures", "a region on a larger page", 0, {}, {}, {}};
    // Only the function is stored here, so the reference files are read when the growth is
    // measured and not at registration.
    workload.Growth = measureRegion;
    return workload;
}

const CRegistration region(regionWorkload());

} // namespace
} // namespace Benchmarks
