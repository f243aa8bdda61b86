/*
 * Replays recorded cases for the feature calculators. A case's rows are parsed into a resolution,
 * eight properties, a region and named entries of expected feature values, and its page is read
 * from a bitmap beside them. The test first checks the measurement of the region, then sends each
 * entry to the calculator that its name selects. Handwriting features are calculated from the
 * region cut out as an image of its own, the others from the region's place on the page or its
 * recorded properties.
 */
#include "RasterSupport.h"
#include "ReferenceCases.h"

#include <Folion/Classification.h>

namespace Testing {

using namespace Folion;

namespace {

// A P4 page: a header of width and height, then rows of bits, the first pixel highest, 1 for black.
CPtr<Image::IImage> readPage(const CUnicodeString& path, int resolution)
{
    std::istringstream stream(ReadFile(path));
    std::string magic;
    int width = 0;
    int height = 0;
    stream >> magic >> width >> height;
    // Exactly one whitespace character ends the header. Skipping more could swallow a first data
    // byte that happens to look like whitespace.
    stream.get();
    EXPECT_EQ(magic, "P4");
    // Rows are padded to whole bytes: a width of 10 takes (10 + 7) / 8 = 2 bytes, and pixel 9 is
    // bit 7 - 1 = 6 of the second.
    const int rowBytes = (width + 7) / 8;
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < height; ++y) {
        std::string row(rowBytes, '\0');
        stream.read(row.data(), rowBytes);
        for (int x = 0; x < width; ++x) {
            pixels.push_back((static_cast<std::uint8_t>(row[x / 8]) >> (7 - x % 8)) & 1);
        }
    }
    EXPECT_TRUE(stream) << "the page is short";
    return Image::CreateImageFromPixels(
        Image::TInternalImageFormat::Bilevel, {width, height, resolution, resolution}, pixels);
}

// Values[i] is the expected value of feature Set[i], so a feature and its value must be added
// together. The values stay text until the calculated ones show whether they are doubles or
// integers.
struct CEntry {
    std::string Name;
    CFeaturesSet Set;
    std::vector<std::string> Values;
};

struct CFeaturesCase {
    int Resolution = 0;
    std::vector<int> Properties;
    CRect Region;
    std::vector<CEntry> Entries;

    explicit CFeaturesCase(const CReferenceCase& referenceCase)
    {
        for (const CFields& row : referenceCase.Rows()) {
            const auto number = [&](std::size_t index) { return std::stoi(row.at(index)); };
            if (row[0] == "resolution") {
                Resolution = number(1);
            } else if (row[0] == "properties") {
                for (std::size_t index = 1; index < row.size(); ++index) {
                    Properties.push_back(number(index));
                }
            } else if (row[0] == "region") {
                Region = {number(1), number(2), number(3), number(4)};
            } else if (row[0] == "entry") {
                Entries.push_back({row.at(1), {}, {}});
            } else {
                // A row with none of the tags above is a feature and its value for the latest
                // entry, so an entry row must come before it.
                Entries.back().Set.Add(FromUtf8(row[0]));
                Entries.back().Values.push_back(row.at(1));
            }
        }
        // Six raster properties, then the number of components and the expected Raster_MaxHWSL.
        EXPECT_EQ(Properties.size(), 8U);
    }

    CRasterProperties RasterProperties() const
    {
        // The casts are needed because braces do not allow an int to narrow to 16 bits.
        return {Properties[0], Properties[1], Properties[2], Properties[3], static_cast<std::int16_t>(Properties[4]),
            static_cast<std::int16_t>(Properties[5])};
    }
};

void expectValues(const CObjectFeatures& features, const CEntry& entry)
{
    VisitValues(*features.GetFeaturesValues(), [&](auto values) {
        ASSERT_EQ(values.size(), entry.Values.size());
        for (std::size_t index = 0; index < values.size(); ++index) {
            const std::string name = ToUtf8(entry.Set[static_cast<int>(index)]);
            // Indexing gives a reference to a constant, so the comparison has to be with const
            // double& and not with double.
            if constexpr (std::is_same_v<decltype(values[0]), const double&>) {
                const double expected = std::stod(entry.Values[index]);
                // The tolerance is relative with a floor: 2e-9 for an expected 2, and 1e-18 for an
                // expected 0.
                EXPECT_NEAR(values[index], expected, 1e-9 * std::max(std::abs(expected), 1e-9)) << name;
            } else {
                EXPECT_EQ(int{values[index]}, std::stoi(entry.Values[index])) << name;
            }
        }
    });
}

} // namespace

using Features = testing::TestWithParam<CReferenceCase>;

TEST_P(Features, GivesTheReferenceAnswers)
{
    const CFeaturesCase features(GetParam());
    const CPtr<Image::IImage> page = readPage(GetParam().File(".pbm"), features.Resolution);
    const CPtr<Scrivant::IPageObjects> pageObjects = Scrivant::CreatePageObjects(page);
    const CPtr<Image::IRegion> region = Image::CreateRegion(features.Region);
    const CPtr<CRasterObjectInfo> measured = MeasureRaster(*page, features.Region);
    const CPtr<Image::IImage> object =
        Image::CreateImageFromRle(Image::GetRleImage(*page, features.Region), features.Resolution);
    // The cut-out object has its origin at 0, so it is measured over its own width and height and
    // not over the region's place on the page.
    const CPtr<CRasterObjectInfo> objectInfo =
        MeasureRaster(Image::GetRleImage(*object, {0, 0, features.Region.Width(), features.Region.Height()}));
    const CFeaturesCalculator calculator;

    SCOPED_TRACE("the properties");
    EXPECT_EQ(measured->Properties, features.RasterProperties());
    EXPECT_EQ(measured->Components.Size(), features.Properties[6]);
    // The eighth property is checked as an entry of one feature, through the handwriting
    // calculator.
    const CEntry whiteGap{"", {L"Raster_MaxHWSL"}, {std::to_string(features.Properties[7])}};
    expectValues(calculator.CalculateHandwritingFeatures(whiteGap.Set, objectInfo, object), whiteGap);

    for (const CEntry& entry : features.Entries) {
        SCOPED_TRACE(entry.Name);
        if (entry.Name == "handwriting") {
            expectValues(calculator.CalculateHandwritingFeatures(entry.Set, objectInfo, object), entry);
        } else if (entry.Name == "barcode") {
            // The recorded properties go in, not the measured ones, so a difference in measuring
            // fails above and does not spread to these features. The cjk entries do the same.
            const CExtendedRasterProperties properties(
                CSRect(features.Region), features.RasterProperties(), features.Properties[6], features.Properties[7]);
            expectValues(calculator.CalculateBarcodeFeatures(entry.Set, properties, region, pageObjects), entry);
        } else if (entry.Name == "picture") {
            expectValues(calculator.Calculate(entry.Set, *region, *pageObjects), entry);
        } else {
            ASSERT_EQ(entry.Name, "cjk");
            expectValues(calculator.CalculateCjkWordForWordFragmentsClassifierFeatures(
                             entry.Set, CSRect(features.Region), features.RasterProperties(), features.Resolution),
                entry);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(, Features, testing::ValuesIn(FindReferenceCases("features")), CaseName);

} // namespace Testing
