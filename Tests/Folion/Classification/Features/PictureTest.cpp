/*
 * Checks the picture features, which are computed from a region and page objects, against slow
 * pixel-by-pixel models on random pages. The models start from naive gradients: one path builds a
 * histogram of stroke means and takes its moments, the other joins the strokes into objects and
 * takes the median of their holes. Generators with fixed seeds supply pages and regions, and each
 * randomised test also counts how many trials were informative. Average run lengths are checked on
 * a single drawn line, with numbers worked by hand.
 */
#include "FeaturesSupport.h"

#include <cmath>

namespace Testing {

namespace {

// The order matters: four horizontal moments, then four vertical, each in the order that
// naiveMoments returns them. expectMoments relies on these groups of four.
const CFeaturesSet Moments = SetOf(L"Picture", {L"HHM", L"HHVar", L"HHS", L"HHK", L"VHM", L"VHVar", L"VHS", L"VHK"});

// The histogram of the mean gradients of the strokes under the region's pixels, pixel by pixel.
std::vector<double> naiveHistogram(const CPixels& gray, const CPixels& region, CPoint offset, bool isVertical)
{
    const CNaiveGradient gradient(gray, isVertical, CGradientRleImage::GradientThreshold);
    // One bin for each whole gradient value from 0 to 399; larger means are clamped into the last
    // bin.
    std::vector<double> histogram(400);
    for (int y = 0; y < gray.Height; ++y) {
        int stroke = -1;
        int start = 0;
        for (int x = 0; x < gray.Width; ++x) {
            if (gradient.Strokes.At(x, y) == 0) {
                continue;
            }
            // At x = 0 this reads the column before the picture, so At has to give 0 outside its
            // bounds. The region lookup below depends on the same.
            if (gradient.Strokes.At(x - 1, y) == 0) {
                ++stroke;
                start = x;
            }
            int end = x;
            while (gradient.Strokes.At(end, y) != 0 && end < gray.Width) {
                ++end;
            }
            if (region.At(x - offset.X, y - offset.Y) != 0) {
                // The mean is taken over the whole stroke even if the region covers only part of
                // it, and each covered pixel adds one. A stroke of 3 pixels with sum 700 counts in
                // bin 233, as the division is integral; with 2 pixels in the region that bin gains
                // 2.
                histogram[std::clamp(gradient.Sums[y][stroke] / (end - start), 0, 399)] += 1;
            }
        }
    }
    return histogram;
}

// Mean, variance, skewness and excess kurtosis of the bin index.
std::vector<double> naiveMoments(const std::vector<double>& histogram)
{
    double count = 0;
    double sum = 0;
    for (std::size_t i = 0; i < histogram.size(); ++i) {
        count += histogram[i];
        sum += histogram[i] * static_cast<double>(i);
    }
    // A region that covers no stroke gives zeros instead of dividing by a zero count.
    if (count == 0) {
        return {0, 0, 0, 0};
    }
    const double mean = sum / count;
    // Indexed by the power itself, so elements 0 and 1 stay unused.
    double central[5] = {};
    for (std::size_t i = 0; i < histogram.size(); ++i) {
        for (int power = 2; power <= 4; ++power) {
            central[power] += histogram[i] * std::pow(static_cast<double>(i) - mean, power) / count;
        }
    }
    // With almost no spread, the divisions by powers of the variance would be meaningless, so
    // skewness and kurtosis are 0 by convention.
    if (central[2] <= 1e-5) {
        return {mean, central[2], 0, 0};
    }
    return {mean, central[2], central[3] / std::pow(central[2], 1.5), central[4] / (central[2] * central[2]) - 3};
}

// The moments come from raw sums of powers of the bin index, whose rounding the higher moments magnify when the
// spread is small beside the mean.
void expectMoments(const std::vector<double>& actual, const std::vector<double>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        // The start of the value's group of four: for i = 6 it is 4, so the mean is read at 4 and
        // the variance at 5.
        const std::size_t first = i / 4 * 4;
        const double spread = expected[first + 1] > 0 ? 1 + expected[first] * expected[first] / expected[first + 1] : 1;
        // Mean and variance get a fixed relative tolerance. For the higher moments it grows with
        // the spread factor: mean 200 and variance 4 give 1 + 40000 / 4 = 10001, and 1e-13 *
        // 10001^2 is about 1e-5.
        const double tolerance = (i % 4 < 2 ? 1e-12 : 1e-13 * spread * spread) * std::max(1.0, std::abs(expected[i]));
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "value " << i;
    }
}

// A page of dark blobs on a light ground, with some gray.
CPixels blobPage(CRandomImages& random)
{
    const CPixels blobs = random.Pixels(random.Int(4, 30), random.Int(4, 30));
    return CPixels::Make(blobs.Width, blobs.Height,
        [&](int x, int y) { return random.Int(0, 5) == 0 ? random.Int(0, 255) : blobs.At(x, y) * 230 + 10; });
}

// The median of the objects' holes, each count standing for the interval of a unit around it.
double naiveHolesRatio(const CPixels& gray, const CPixels& region, CPoint offset)
{
    const CNaiveGradient horizontal(gray, false, CGradientRleImage::GradientThreshold);
    const CNaiveGradient vertical(gray, true, CGradientRleImage::GradientThreshold);
    // Objects are built from the union of horizontal and vertical strokes, cut to the region
    // before they are separated, so a region's edge can split an object or open a hole.
    const CPixels united = CPixels::Make(region.Width, region.Height, [&](int x, int y) {
        const int pageX = x + offset.X;
        const int pageY = y + offset.Y;
        return region.At(x, y) != 0 && (horizontal.Strokes.At(pageX, pageY) || vertical.Strokes.At(pageX, pageY));
    });
    std::vector<int> holes;
    for (const CNaivePart& part : NaiveParts(united, 1, true)) {
        // Counts above 99 are treated as 99.
        holes.push_back(std::min(NaiveHoles(PartPixels(part)), 99));
    }
    if (holes.empty()) {
        return 0;
    }
    const double half = 0.5 * static_cast<double>(holes.size());
    // Needs no upper bound: holes is not empty, so at the largest count all objects are included
    // and the condition holds.
    for (int value = 0;; ++value) {
        const auto below = std::ranges::count_if(holes, [&](int h) { return h < value; });
        const auto at = std::ranges::count(holes, value);
        if (static_cast<double>(below + at) >= half && at > 0) {
            // For counts 0, 0, 1 half is 1.5; the two zeros already reach it, giving 0 - 0.5 + 1.5
            // / 2 = 0.25.
            return value - 0.5 + (half - static_cast<double>(below)) / static_cast<double>(at);
        }
    }
}

// The bounding rectangle of a region of these pixels lies at the offset when they have a black top row and left
// column; so do these.
CPixels regionPixels(CRandomImages& random, int width, int height)
{
    CPixels pixels = random.Pixels(width, height);
    for (int x = 0; x < width; ++x) {
        pixels.Values[x] = 1;
    }
    for (int y = 0; y < height; ++y) {
        pixels.Values[y * width] = 1;
    }
    return pixels;
}

} // namespace

TEST(PictureFeatures, TakeTheMomentsOfTheRegionsGradients)
{
    CRandomImages random(21);
    int spread = 0;
    for (int trial = 0; trial < 40; ++trial) {
        const CPixels gray = trial % 2 == 0 ? random.Pixels(TFormat::Gray) : blobPage(random);
        // The region may be larger than the page and start up to 2 pixels before it, so parts
        // outside the page are covered too.
        const CPixels region = regionPixels(random, random.Int(1, gray.Width + 2), random.Int(1, gray.Height + 2));
        const CPoint offset{random.Int(-2, gray.Width - 1), random.Int(-2, gray.Height - 1)};
        SCOPED_TRACE(testing::PrintToString(gray) + "\nregion at " + std::to_string(offset.X) + ", "
            + std::to_string(offset.Y) + testing::PrintToString(region));
        const CPtr<Scrivant::IPageObjects> page = Scrivant::CreatePageObjects(gray.ToImage(TFormat::Gray));
        const std::vector<double> values =
            ValuesOf(CFeaturesCalculator().Calculate(Moments, *region.ToRegion(offset), *page));
        std::vector<double> expected = naiveMoments(naiveHistogram(gray, region, offset, false));
        const std::vector<double> vertical = naiveMoments(naiveHistogram(gray, region, offset, true));
        expected.insert(expected.end(), vertical.begin(), vertical.end());
        expectMoments(values, expected);
        // Counts trials with a real horizontal variance and a nonzero vertical kurtosis. Without
        // the final check on this number, the test could pass by comparing mostly zeros.
        spread += expected[1] > 1e-5 && expected[7] != 0 ? 1 : 0;
    }
    EXPECT_GT(spread, 20);
}

TEST(PictureFeatures, TakeTheHolesOfTheGradientObjects)
{
    CRandomImages random(22);
    int fractions = 0;
    for (int trial = 0; trial < 40; ++trial) {
        const CPixels gray = blobPage(random);
        const CPixels region = regionPixels(random, random.Int(1, gray.Width), random.Int(1, gray.Height));
        // Here the region stays inside the page, unlike in the test of the moments.
        const CPoint offset{random.Int(0, gray.Width - region.Width), random.Int(0, gray.Height - region.Height)};
        SCOPED_TRACE(testing::PrintToString(gray));
        const CPtr<Scrivant::IPageObjects> page = Scrivant::CreatePageObjects(gray.ToImage(TFormat::Gray));
        const double ratio =
            ValuesOf(CFeaturesCalculator().Calculate(SetOf(L"Picture", {L"HR"}), *region.ToRegion(offset), *page))[0];
        const double expected = naiveHolesRatio(gray, region, offset);
        EXPECT_NEAR(ratio, expected, 1e-12);
        // Counts only results that are neither whole nor halves, where the interpolation inside
        // the interval shows.
        fractions += expected != std::floor(expected) && expected != std::floor(expected) + 0.5 ? 1 : 0;
    }
    EXPECT_GT(fractions, 3);
    // A uniform page has no gradient strokes, hence no objects, and the ratio is 0.
    const CPtr<Scrivant::IPageObjects> blank =
        Scrivant::CreatePageObjects(CPixels::Make(5, 5, [](int, int) { return 0; }).ToImage(TFormat::Gray));
    EXPECT_THAT(ValuesOf(CFeaturesCalculator().Calculate(
                    SetOf(L"Picture", {L"HR"}), *Image::CreateRegion({0, 0, 5, 5}), *blank)),
        testing::ElementsAre(0));
}

TEST(PictureFeatures, AverageTheRunsInsideTheRegion)
{
    const CFeaturesSet lengths = SetOf(L"Picture", {L"AHBSL", L"AHWSL", L"AVBSL", L"AVWSL"});
    // The black stroke covers x from 5 to 34, 30 pixels, with 5 white pixels on either side: 30 /
    // 300 = 0.1 and (5 + 5) / 2 / 300 = 10 / 600. Each column is one pixel high, so vertical runs
    // are 1 / 300.
    const CPixels line = CPixels::Make(40, 1, [](int x, int) { return x >= 5 && x < 35; });
    const CPtr<Scrivant::IPageObjects> page = Scrivant::CreatePageObjects(line.ToImage(TFormat::Bilevel, 300));
    EXPECT_THAT(ValuesOf(CFeaturesCalculator().Calculate(lengths, *Image::CreateRegion({0, 0, 40, 1}), *page)),
        testing::ElementsAre(0.1, 10.0 / 600, 1.0 / 300, 1.0 / 300));
    // One stroke in two intervals of the region makes two pieces, and so does the white between them.
    const CPtr<Image::IRegion> twoIntervals =
        CPixels::Make(40, 1, [](int x, int) { return x < 10 || x >= 20; }).ToRegion();
    // The region keeps black pieces of 5 and 15 pixels, whose mean is 10, and white ones of 5 and
    // 5. Pixels from 10 to 19 count for nothing.
    EXPECT_THAT(ValuesOf(CFeaturesCalculator().Calculate(lengths, *twoIntervals, *page)),
        testing::ElementsAre(10.0 / 300, 5.0 / 300, 1.0 / 300, 1.0 / 300));
    // An empty region has no runs to average and gives zeros, not an error.
    EXPECT_THAT(ValuesOf(CFeaturesCalculator().Calculate(lengths, *Image::CreateRegion(), *page)),
        testing::ElementsAre(0, 0, 0, 0));

    const CPtr<Scrivant::IPageObjects> noResolution = Scrivant::CreatePageObjects(line.ToImage(TFormat::Bilevel, 0));
    // The lengths are divided by the resolution, so a page without one is refused.
    EXPECT_INTERNAL_ERROR(CFeaturesCalculator().Calculate(lengths, *Image::CreateRegion({0, 0, 40, 1}), *noResolution));
    EXPECT_INTERNAL_ERROR(
        CFeaturesCalculator().Calculate(SetOf(L"Geometric", {L"W"}), *Image::CreateRegion({0, 0, 4, 1}), *page));
}

} // namespace Testing
