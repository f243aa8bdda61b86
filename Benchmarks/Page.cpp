// The sample page, from its bilevel image to the class of each object: the page's images, its objects, their
// features and the forest's answer, on one thread. Leptonica's peer finds the 8-connected components with their
// images and nothing more.
#include "PngFiles.h"
#include "Workloads.h"

#include <Folion/Classification.h>
#include <Tessel/Xml.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>

#include <leptonica/allheaders.h>

namespace Benchmarks {
namespace {

using namespace Folion;

// Runs the sample page through extraction, features and forest, and sets the result and the time
// against Leptonica's connected components. The constructor thresholds the page once and gives
// both sides the same pixels, then loads the forest. RunOurs and RunPeer do the work for the timed
// loops as well as for Check, which compares the rectangles first and goes on to the stored
// classes only if they agree. The struct owns the Leptonica image and frees it in its destructor,
// so it is handed round by shared pointer: a copy would free the same image twice.
struct CPagePair {
    CPtr<Image::IImage> Ours;
    CPtr<const IClassifier> Forest;
    CPtr<IObjectsExtraction> Extraction = CreateObject<IObjectsExtraction>(L"Folion.ObjectsExtraction");
    PIX* Peer = nullptr;

    CPagePair()
    {
        std::string error;
        const auto gray = Example::ReadPage(FOLION_SAMPLE_DIR "/Page.png", error);
        if (!gray) {
            throw std::runtime_error("cannot read the sample page: " + error);
        }
        const Image::CImageInfo& info = (*gray)->GetInfo();
        std::vector<std::uint8_t> pixels = Image::GetPixels(**gray);
        Peer = pixCreate(info.Width, info.Height, 1);
        for (int y = 0; y < info.Height; ++y) {
            for (int x = 0; x < info.Width; ++x) {
                std::uint8_t& pixel = pixels[static_cast<std::size_t>(y) * info.Width + x];
                // The threshold is written back, so both engines get the same page: 128 becomes
                // 255 here and a set bit in the peer's image, while 127 becomes 0 and leaves the
                // bit clear, as pixCreate starts with all bits zero.
                pixel = pixel > 127 ? 255 : 0;
                if (pixel != 0) {
                    pixSetPixel(Peer, x, y, 1);
                }
            }
        }
        Ours = Image::CreateImageFromPixels(Image::TInternalImageFormat::Bilevel, info, pixels);
        Tessel::CXmlDocument document;
        document.LoadFromFile(FOLION_SAMPLE_DIR L"/PageObjects.xml");
        Forest = IClassifier::Load(document.GetRootElement());
    }
    ~CPagePair() { pixDestroy(&Peer); }

    struct CAnswer {
        CRect Rect;
        int Target;
        int Quality;
    };

    // Answers come in the order of extraction, one for each object, and checkClasses relies on
    // that order. The page object is made anew in each call, so its construction is part of the
    // measured time.
    std::vector<CAnswer> RunOurs() const
    {
        const CPtr<Scrivant::IPageObjects> page = Scrivant::CreatePageObjects(Ours);
        const CPtr<const CExtractedObjects> objects = Extraction->CreateExtractor(page->GetExtractionContext())
                                                          ->Extract(page->GetDerivedImages().GetBwImage(), nullptr);
        const CFeaturesSet& features = Forest->GetParams().FeaturesSet;
        const CFeaturesCalculator calculator;
        std::vector<CAnswer> answers;
        answers.reserve(objects->Objects.Size());
        for (const CExtractedObject& object : objects->Objects) {
            const CExtendedRasterProperties properties(CSRect(object.Rect), object.Properties, 1, -1);
            const CObjectFeatures values = calculator.Calculate(features, properties, page->GetResolution());
            const int target = Forest->Classify(values);
            // The quality is that of the class just chosen, in the integer units that the sample's
            // table stores.
            answers.push_back({object.Rect, target, Forest->EstimateProbability(values, target).Units()});
        }
        return answers;
    }

    BOXA* RunPeer() const
    {
        // Asking for the images makes Leptonica cut out each component too; with a null pointer it
        // would find the boxes alone and do less work. They are dropped at once, and the boxes go
        // to the caller, who must destroy them.
        PIXA* images = nullptr;
        BOXA* boxes = pixConnComp(Peer, &images, 8);
        pixaDestroy(&images);
        return boxes;
    }

    // The peer's components are ours, and our classes those of the sample's answers.
    std::string Check() const
    {
        const std::vector<CAnswer> ours = RunOurs();
        BOXA* boxes = RunPeer();
        std::vector<std::array<int, 4>> peer;
        for (int index = 0; index < boxaGetCount(boxes); ++index) {
            int x = 0, y = 0, w = 0, h = 0;
            boxaGetBoxGeometry(boxes, index, &x, &y, &w, &h);
            // Leptonica gives a corner and a size, our rectangles have exclusive right and bottom
            // edges: x = 10 with w = 5 becomes Left 10, Right 15.
            peer.push_back({x, y, x + w, y + h});
        }
        boxaDestroy(&boxes);
        std::vector<std::array<int, 4>> rects;
        for (const CAnswer& answer : ours) {
            rects.push_back({answer.Rect.Left, answer.Rect.Top, answer.Rect.Right, answer.Rect.Bottom});
        }
        // The two sides may list the same components in different orders, so both lists are
        // sorted. Only copies of our rectangles are, since the class check still needs the answers
        // in their own order.
        std::ranges::sort(rects);
        std::ranges::sort(peer);
        if (rects != peer) {
            return Text(rects.size(), " objects against the peer's ", peer.size(), " components, or other rectangles");
        }
        return checkClasses(ours);
    }

    // Row n of the table must describe object n. Surplus rows are caught inside the loop and
    // missing ones by the count after it, so a table that cannot be opened counts as zero rows and
    // is reported if there are objects.
    std::string checkClasses(const std::vector<CAnswer>& ours) const
    {
        CClassificationTargets targets;
        Forest->GetTargets(targets);
        std::ifstream table(FOLION_SAMPLE_DIR "/Page.tsv");
        std::size_t index = 0;
        for (std::string line; std::getline(table, line); ++index) {
            if (index >= ours.size()) {
                return Text("the sample's answers have more rows than the ", ours.size(), " objects");
            }
            const CAnswer& answer = ours[index];
            // The whole row is compared as text, so a quality that is off by a single unit is a
            // mismatch.
            const std::string expected = Text(answer.Rect.Left, "\t", answer.Rect.Top, "\t", answer.Rect.Right, "\t",
                answer.Rect.Bottom, "\t", ToUtf8(targets[answer.Target].GetDescription()), "\t", answer.Quality);
            if (line != expected) {
                return Text("object ", index, ": ", expected, " where the sample's answer is ", line);
            }
        }
        return index == ours.size() ? std::string() : Text(ours.size(), " objects for ", index, " answers");
    }
};

CWorkload pageWorkload()
{
    const auto pair = std::make_shared<CPagePair>();
    CWorkload workload{"Page", "the sample page: objects, features and classes", 0.5, [pair] { return pair->Check(); },
        [pair](benchmark::State& state) {
            for (auto _ : state) {
                Keep(pair->RunOurs().size());
            }
        },
        [pair](benchmark::State& state) {
            for (auto _ : state) {
                BOXA* boxes = pair->RunPeer();
                Keep(boxes);
                boxaDestroy(&boxes);
            }
        }};
    workload.IsSlow = true;
    return workload;
}

// The pair is built while the program's statics are initialized, so the page and the forest are
// read at start-up even if this workload is not run, and an exception from the constructor ends
// the program there.
const CRegistration page(pageWorkload());

} // namespace
} // namespace Benchmarks
