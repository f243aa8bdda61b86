/*
 * Shows image models synthetic pages and frames and gathers what they answer. The size checks come
 * first: the values in a network's sources, the side that pages have after preprocessing, and the
 * tiles needed to cover a page. forEachPage applies the first two and runs the model on a gray and
 * a bilevel page, each under its own guard. Classifiers of small images get frames drawn to suit
 * their body instead, and multi-task classifiers get both pages and an image of the network's own
 * size.
 */
#include "Cnn/CnnBasedImageClassifierBody.h"
#include "Harness.h"
#include "WindowsBasedImageClassifierBody.h"

#include <Folion/ImageModels/CnnWrapperAccess.h>
#include <Image/CoordinatesConverter.h>
#include <Image/Image.h>
#include <Lattix/DnnWrapper.h>

// The image models, on pages and frames that fit what they expect.
namespace Folion::Fuzzing {

namespace {

constexpr int PageSide = 64;
constexpr int PageResolution = 300;

// A gray page with dark bars, and the same page bilevel, at the size and resolution that image models expect.
CArray<CPtr<const Image::IImage>> pages()
{
    constexpr int side = PageSide;
    std::vector<std::uint8_t> gray(side * side);
    std::vector<std::uint8_t> bilevel(side * side);
    for (int index = 0; index < side * side; ++index) {
        // Bars are five rows high, repeat every 16 rows and start at column 9. Row 17, column 20
        // is ink, since 17 % 16 is 1. Ink is 220 against a background that varies from 0 to 36.
        const bool isInk = (index / side) % 16 < 5 && (index % side) > 8;
        gray[index] = static_cast<std::uint8_t>(isInk ? 220 : index % 37);
        bilevel[index] = isInk ? 1 : 0;
    }
    const Image::CImageInfo info{side, side, PageResolution, PageResolution};
    return {Image::CreateImageFromPixels(Image::TInternalImageFormat::Gray, info, gray),
        Image::CreateImageFromPixels(Image::TInternalImageFormat::Bilevel, info, bilevel)};
}

// A network model whose sources ask for more values than the limit, or that holds no network, is not run.
bool isSmallNetwork(const IFNCnnWrapperAccess* model)
{
    // No network access at all counts as small, so models of other kinds are run. If the network
    // cannot be reached the flag stays false, and the model is left out.
    bool isSmall = model == nullptr;
    IgnoringFoundationErrors(
        [&] { isSmall = isSmall || SourceValuesCount(model->GetCnnWrapper().GetNet()) <= CLimits::NetworkValues; });
    return isSmall;
}

// The highest resolution that the model's preprocessors bring pages to, -1 when none tells: the preprocessor of a
// single page or the one of a page with its companion.
template<class Model>
std::int64_t destResolution(const Model& model)
{
    std::int64_t resolution = -1;
    // Tested at compile time, because the template also serves models that have no such method;
    // for them the resolution stays -1.
    if constexpr (requires { model.GetImagePreprocessor(); }) {
        if (const IImagePreprocessor* preprocessor = model.GetImagePreprocessor()) {
            resolution = preprocessor->GetDestResolution();
        }
    }
    if constexpr (requires { model.GetAllLayersPreprocessor(); }) {
        if (const auto* pair = dynamic_cast<const CAdjustTwoLayersPreprocessor*>(model.GetAllLayersPreprocessor())) {
            resolution = std::max<std::int64_t>(resolution, pair->GetDestBWResolution());
        }
    }
    return resolution;
}

// A side of the pages that the model's preprocessors make, at least: higher resolutions make them larger.
template<class Model>
std::int64_t preparedSide(const Model& model)
{
    // Adding 1 rounds up: 600 gives 64 * 600 / 300 + 1 = 129. An unknown resolution of -1 gives 1,
    // and the maximum brings that back to 64.
    return std::max<std::int64_t>(PageSide, PageSide * destResolution(model) / PageResolution + 1);
}

template<class Model>
bool isSmallPage(const Model& model)
{
    const std::int64_t side = preparedSide(model);
    // With a limit of 1 << 20 pixels the largest side accepted is 1024, which corresponds to a
    // resolution of 4799. The product is taken in 64 bits so that a huge resolution read from a
    // model does not overflow it.
    return side * side <= CLimits::ImagePixels;
}

// Tiles of the network's smallest source that cover a prepared page; 0 when the network tells no sizes.
std::int64_t tilesPerPage(const CImageToImageClassifier& classifier)
{
    const std::int64_t side = preparedSide(classifier);
    std::int64_t tiles = 0;
    for (const Lattix::CBlobDesc* source : classifier.GetCnnWrapper().GetSourceDescs()) {
        if (source != nullptr && source->Width() > 0 && source->Height() > 0) {
            // Both divisions round up, so a partly covered edge counts as a tile. A side of 65
            // over a 32 x 32 source takes 3 x 3 = 9 tiles. The maximum over the sources belongs to
            // the one that needs the most tiles.
            tiles = std::max(tiles,
                ((side + source->Width() - 1) / source->Width()) * ((side + source->Height() - 1) / source->Height()));
        }
    }
    return tiles;
}

template<class Model, class Run>
void forEachPage(const Model& model, Run run)
{
    // dynamic_cast needs a polymorphic type, so the network check is compiled only for such
    // models. It looks at the model itself and not at its body; callers whose network is in the
    // body check that on their own.
    if constexpr (std::is_polymorphic_v<Model>) {
        if (!isSmallNetwork(dynamic_cast<const IFNCnnWrapperAccess*>(&model))) {
            return;
        }
    }
    if (!isSmallPage(model)) {
        return;
    }
    // An error on one page does not keep the other from being shown.
    for (const CPtr<const Image::IImage>& page : pages()) {
        IgnoringFoundationErrors([&] { run(*page); });
    }
}

CPtr<Image::ICompoundCoordinatesConverter> newConverter()
{
    return CreateObject<Image::ICompoundCoordinatesConverter>(L"Image.CompoundCoordinatesConverter");
}

void append(const CArray<CFloatVector>& probabilities, CAnswers& answers)
{
    for (const CFloatVector& vector : probabilities) {
        answers.insert(answers.end(), vector.begin(), vector.end());
    }
}

// A frame with a diagonal, as run-length lines and as bilevel pixels.
void evaluate(const CImageClassifier& classifier, CSize size, CAnswers& answers)
{
    const bool isDrawable =
        size.Width > 0 && size.Height > 0 && size.Width <= Image::MaxImageSide && size.Height <= Image::MaxImageSide;
    // The sides are checked before the strokes are made, since stroke ends are 16-bit, and the
    // product is formed in 64 bits. A size taken from a damaged model may be zero, negative or
    // huge, and then adds no answers.
    if (!isDrawable || static_cast<std::int64_t>(size.Width) * size.Height > CLimits::ImagePixels) {
        return;
    }
    std::vector<Image::CRleStroke> lines;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(size.Width) * size.Height);
    for (int y = 0; y < size.Height; ++y) {
        const bool isEdge = y == 0 || y == size.Height - 1;
        const int start = isEdge ? 0 : y * (size.Width - 1) / std::max(size.Height - 1, 1);
        const Image::CRleStroke stroke(
            static_cast<std::int16_t>(start), static_cast<std::int16_t>(isEdge ? size.Width : start + 1));
        // Each line needs its own end mark, since the strokes of all lines lie in one array.
        lines.insert(lines.end(), {stroke, Image::RleLineEnd});
        // The same stroke is painted into the pixels, so both forms show the same frame.
        std::fill(pixels.begin() + y * size.Width + stroke.Start, pixels.begin() + y * size.Width + stroke.End, 1);
    }
    CArray<CFloatVector> probabilities;
    const CArray<CRLEImage> images{CRLEImage(size.Width, size.Height, lines)};
    IgnoringFoundationErrors([&] {
        classifier.EstimateProbabilitiesForBatch(images, probabilities);
        append(probabilities, answers);
    });
    // Guarded on its own, so a classifier that refuses to estimate is still asked to classify.
    // Only the number of targets goes into the answers.
    IgnoringFoundationErrors([&] {
        CArray<CClassificationTarget> targets;
        classifier.Classify(images, targets);
        answers.push_back(targets.Size());
    });
    IgnoringFoundationErrors([&] {
        const CPtr<Image::IImage> image = Image::CreateImageFromPixels(
            Image::TInternalImageFormat::Bilevel, {size.Width, size.Height, 300, 300}, pixels);
        classifier.EstimateProbabilitiesForBatch(CImageClassifier::CImages{image.Ptr()}, probabilities);
        append(probabilities, answers);
    });
}

} // namespace

// The size that the body takes, when it tells, and a square besides.
void Evaluate(const CImageClassifier& classifier, CAnswers& answers)
{
    if (!isSmallNetwork(dynamic_cast<const IFNCnnWrapperAccess*>(classifier.GetBody()))) {
        return;
    }
    evaluate(classifier, {24, 24}, answers);
    if (const auto* body = dynamic_cast<const CCNNBasedRleImageClassifierBody*>(classifier.GetBody())) {
        evaluate(classifier, body->GetInputImageSize(), answers);
    } else if (const auto* windows = dynamic_cast<const CWindowsBasedRleImageClassifierBody*>(classifier.GetBody())) {
        const CSize window = windows->GetWindowSize();
        // A window 10 wide gets a frame 25 wide, which leaves room for the window at more than one
        // position. A window of unusable size is turned away by the checks in evaluate.
        evaluate(classifier, {window.Width * 5 / 2, window.Height}, answers);
    }
}

// The pages, and a gray image of the size that the body's network takes, which a network of small images needs.
void Evaluate(const CMultiTaskImageClassifier& classifier, CAnswers& answers)
{
    const auto* network = dynamic_cast<const IFNCnnWrapperAccess*>(classifier.GetBody());
    // A null network passes: such a classifier is still shown the pages, and the part below that
    // needs source sizes is skipped.
    if (!isSmallNetwork(network)) {
        return;
    }
    // An error in estimating leaves this lambda, so it must be run under a guard, as both uses
    // below do.
    const auto estimate = [&](const Image::IImage& page) {
        const auto result = classifier.EstimateProbabilities(&page);
        for (const auto& task : classifier.GetTasks()) {
            CFloatVector probabilities;
            result.GetProbabilities(task.Name, probabilities);
            answers.insert(answers.end(), probabilities.begin(), probabilities.end());
            // Only run, its result is not recorded. The guard lets the remaining tasks go on when
            // one cannot be classified.
            IgnoringFoundationErrors([&] { result.Classify(task.Name); });
        }
    };
    forEachPage(classifier, estimate);
    // forEachPage returns silently when pages would grow too large, so the test is repeated here
    // for the image of the network's size, which goes through the same classifier.
    if (network == nullptr || !isSmallPage(classifier)) {
        return;
    }
    IgnoringFoundationErrors([&] {
        const CArray<const Lattix::CBlobDesc*> sources = network->GetCnnWrapper().GetSourceDescs();
        if (sources.IsEmpty() || sources.First() == nullptr) {
            return;
        }
        const CSize size{sources.First()->Width(), sources.First()->Height()};
        if (size.Width > Image::MaxImageSide || size.Height > Image::MaxImageSide
            || static_cast<std::int64_t>(size.Width) * size.Height > CLimits::ImagePixels) {
            return;
        }
        std::vector<std::uint8_t> gray(static_cast<std::size_t>(size.Width) * size.Height);
        for (std::size_t index = 0; index < gray.size(); ++index) {
            // As 37 is odd, the values run through all 256 gray levels before they repeat: 0, 37,
            // 74 and so on to 222, then 3.
            gray[index] = static_cast<std::uint8_t>(index * 37 % 256);
        }
        estimate(*Image::CreateImageFromPixels(
            Image::TInternalImageFormat::Gray, {size.Width, size.Height, PageResolution, PageResolution}, gray));
    });
}

// A network of two sources is shown the gray page as the second image of each page. Pages are run whole, and in
// tiles too when they are few.
void Evaluate(const CImageToImageClassifier& classifier, CAnswers& answers)
{
    // Made once and kept here, because the inputs built for each page hold only pointers into this
    // array.
    const CArray<CPtr<const Image::IImage>> companions = pages();
    bool isTilingSmall = false;
    // If the sizes cannot be found out, the flag stays false and the page is run whole only. A
    // count of 0, when no source tells its size, allows tiles.
    IgnoringFoundationErrors([&] { isTilingSmall = tilesPerPage(classifier) <= CLimits::Tiles; });
    forEachPage(classifier, [&](const Image::IImage& page) {
        CArray<CImageToMapClassifierInput> additional;
        if (classifier.GetAdditionalLayersCount() > 0) {
            additional.Add({companions.First().Ptr()});
        }
        // The tiled run comes first. Both share the guard of forEachPage, so an error in it also
        // ends the whole-image run for that page.
        for (const bool isWholeImageForced : {false, true}) {
            if (!isWholeImageForced && !isTilingSmall) {
                continue;
            }
            CArray<CPtr<Image::IImage>> outputs;
            // Each run gets a new converter, so nothing recorded in one by an earlier run reaches
            // the next.
            classifier.Classify(&page, additional, outputs, newConverter(), isWholeImageForced);
            for (const CPtr<Image::IImage>& output : outputs) {
                const std::vector<std::uint8_t> pixels = Image::GetPixels(*output);
                answers.insert(answers.end(), pixels.begin(), pixels.end());
            }
        }
    });
}

void Evaluate(const CObjectsOnImageLocator& locator, CAnswers& answers)
{
    forEachPage(locator, [&](const Image::IImage& page) {
        CArray<CLocatedObject> objects;
        // The rectangle lies inside the 64 x 64 page. Its guard is separate, so Locate runs on the
        // full page even when this call is refused.
        IgnoringFoundationErrors([&] { locator.LocateOnRect(&page, CRect{8, 4, 56, 40}, objects); });
        locator.Locate(&page, objects);
        for (const CLocatedObject& object : objects) {
            answers.insert(answers.end(),
                {static_cast<double>(object.Rect.Left), static_cast<double>(object.Rect.Top),
                    static_cast<double>(object.Rect.Right), static_cast<double>(object.Rect.Bottom),
                    static_cast<double>(object.Quality.Units())});
        }
    });
}

void Evaluate(const CSegLinksNetModel& model, CAnswers& answers)
{
    forEachPage(model, [&](const Image::IImage& page) {
        CPointerArray<CSegLinksNetModel::CPatchMap> maps;
        model.Run(&page, maps, 300);
        for (const auto& map : maps) {
            for (const auto& grid : *map) {
                for (const auto& row : grid) {
                    for (const auto& segment : row) {
                        // Each segment adds three numbers, in the order of maps, grids, rows and
                        // segments: its text units and the left and top of its rectangle.
                        answers.insert(answers.end(),
                            {static_cast<double>(segment.Text.Units()), static_cast<double>(segment.Rect.Left),
                                static_cast<double>(segment.Rect.Top)});
                    }
                }
            }
        }
    });
}

} // namespace Folion::Fuzzing
