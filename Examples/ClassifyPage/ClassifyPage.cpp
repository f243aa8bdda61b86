// Sorts the objects of a page into text, punctuation, pictures and garbage with the random forest of the sample, on
// the threads of the module's async processor. Usage: ClassifyPage [page.png]; without a page, the sample's.
// Writes Page.tsv and Page.png into the working folder, and keeps the collection in its folder Folion.Patterns, where
// FOLION_SHARED_DIR must lead.

#include "PngFiles.h"

#include <Folion/Classification.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <thread>

using namespace Folion;

namespace {

const CUnicodeString CollectionName = L"Page";
const CUnicodeString ModelName = L"PageObjects";

// What the forest says of one object.
struct CAnswer {
    int Target = NotFound;
    CQuality Quality;
};

// Once, where models are trained: the forest's XML file becomes a collection file.
void saveCollection(const std::string& forestFile)
{
    std::filesystem::create_directories("Folion.Patterns");
    CClassifiersCollection collection;
    collection.AddClassifierFromXML(FromUtf8(forestFile));
    collection.SaveToFile(L"Folion.Patterns/" + CollectionName + L".clc");
}

// Classifies a range of the objects on a thread of the pool. Each thread reads its own copy of the collection from
// its own manager, the first time it asks.
class CClassifyTask : public Loomix::ITask {
public:
    CClassifyTask(const CExtractedObjects& objects, int begin, int end, int resolution, std::vector<CAnswer>& answers) :
        objects(objects), begin(begin), end(end), resolution(resolution), answers(answers)
    {}

    bool Run(Loomix::ITaskHandle*) override
    {
        const IClassifier& forest = *CClassifiersManager::GetObjectW()->GetClassifier(CollectionName, ModelName);
        const CFeaturesSet& features = forest.GetParams().FeaturesSet;
        const CFeaturesCalculator calculator;
        for (int index = begin; index < end && !isCancelled; ++index) {
            const CExtractedObject& object = objects.Objects[index];
            // Each object is measured on its own pixels: it is one component.
            const CExtendedRasterProperties properties(CSRect(object.Rect), object.Properties, 1, -1);
            const CObjectFeatures values = calculator.Calculate(features, properties, resolution);
            const int target = forest.Classify(values);
            answers[index] = {target, forest.EstimateProbability(values, target)};
        }
        return !isCancelled;
    }

    bool Cancel(Loomix::ITaskHandle*) override { return isCancelled = true; }

private:
    const CExtractedObjects& objects;
    const int begin;
    const int end;
    const int resolution;
    std::vector<CAnswer>& answers;
    std::atomic<bool> isCancelled = false;
};

std::vector<CAnswer> classifyOnThreads(const CExtractedObjects& objects, int resolution)
{
    constexpr int ObjectsPerTask = 64;
    const int threadsCount = static_cast<int>(std::max(1U, std::min(8U, std::thread::hardware_concurrency())));
    Loomix::IThreadPoolTaskQueue& queue =
        *CClassifiersManager::GetAsyncProcessor(threadsCount, true).GetProcessor().GetTaskQueue();
    std::vector<CAnswer> answers(objects.Objects.Size());
    std::vector<CPtr<Loomix::ITaskHandle>> handles;
    for (int begin = 0; begin < objects.Objects.Size(); begin += ObjectsPerTask) {
        const int end = std::min(begin + ObjectsPerTask, objects.Objects.Size());
        handles.push_back(queue.AddTask(New<CClassifyTask>(objects, begin, end, resolution, answers)));
    }
    for (const CPtr<Loomix::ITaskHandle>& handle : handles) {
        handle->Wait();
        if (handle->GetState() != Loomix::TTaskHandleState::Idle) {
            throw std::runtime_error("a task of the pool has failed");
        }
    }
    return answers;
}

// Left, top, right and bottom (the last two exclusive), the target and the quality, a line per object.
void writeTable(const CExtractedObjects& objects, const std::vector<CAnswer>& answers,
    const CClassificationTargets& targets, const std::string& path)
{
    std::ofstream table(path);
    for (int index = 0; index < objects.Objects.Size(); ++index) {
        const CRect& rect = objects.Objects[index].Rect;
        table << rect.Left << '\t' << rect.Top << '\t' << rect.Right << '\t' << rect.Bottom << '\t'
              << ToUtf8(targets[answers[index].Target].GetDescription()) << '\t' << answers[index].Quality.Units()
              << '\n';
    }
}

// The page in white, each object's own pixels in the colour of its class.
void writePicture(const CExtractedObjects& objects, const std::vector<CAnswer>& answers, const Image::CImageInfo& page,
    const std::string& path)
{
    using CRgb = std::array<std::uint8_t, 3>;
    static const CRgb colours[] = {{20, 40, 160}, {220, 30, 30}, {20, 150, 60}, {240, 150, 0}};
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(page.Width) * page.Height * 3, 255);
    for (int index = 0; index < objects.Objects.Size(); ++index) {
        const CExtractedObject& object = objects.Objects[index];
        const CRgb& colour = colours[answers[index].Target % std::size(colours)];
        const std::vector<std::uint8_t> own = Image::GetPixels(*object.Image);
        for (int y = 0; y < object.Rect.Height(); ++y) {
            for (int x = 0; x < object.Rect.Width(); ++x) {
                if (own[static_cast<std::size_t>(y) * object.Rect.Width() + x] != 0) {
                    const std::size_t at =
                        (static_cast<std::size_t>(object.Rect.Top + y) * page.Width + object.Rect.Left + x) * 3;
                    std::copy(colour.begin(), colour.end(), pixels.begin() + static_cast<std::ptrdiff_t>(at));
                }
            }
        }
    }
    if (!Example::WriteRgb(path, page.Width, page.Height, pixels)) {
        throw std::runtime_error("cannot write " + path);
    }
}

// The number of objects of each class that has any, in the order of the targets.
void printCounts(const std::vector<CAnswer>& answers, const CClassificationTargets& targets)
{
    std::map<int, int> counts;
    for (const CAnswer& answer : answers) {
        ++counts[answer.Target];
    }
    for (const auto& [target, count] : counts) {
        std::cout << ToUtf8(targets[target].GetDescription()) << '\t' << count << '\n';
    }
}

int classifyPage(const std::string& pagePath)
{
    std::string error;
    const std::optional<CPtr<Image::IImage>> image = Example::ReadPage(pagePath, error);
    if (!image) {
        std::cerr << "Cannot read the page " << pagePath << ": " << error << '\n';
        return 1;
    }
    saveCollection(FOLION_SAMPLE_DIR "/PageObjects.xml");

    const auto start = std::chrono::steady_clock::now();
    const CPtr<Scrivant::IPageObjects> page = Scrivant::CreatePageObjects(*image);
    const CPtr<const IObjectsExtractor> extractor =
        CreateObject<IObjectsExtraction>(L"Folion.ObjectsExtraction")->CreateExtractor(page->GetExtractionContext());
    const CPtr<const CExtractedObjects> objects = extractor->Extract(page->GetDerivedImages().GetBwImage(), nullptr);
    const std::vector<CAnswer> answers = classifyOnThreads(*objects, page->GetResolution());
    const auto milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();

    CClassificationTargets targets;
    CClassifiersManager::GetObjectW()->GetClassifier(CollectionName, ModelName)->GetTargets(targets);
    printCounts(answers, targets);
    std::cout << objects->Objects.Size() << " objects in " << milliseconds << " ms\n";

    writeTable(*objects, answers, targets, "Page.tsv");
    writePicture(*objects, answers, (*image)->GetInfo(), "Page.png");
    CClassifiersManager::ReleaseObject();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 2) {
        std::cerr << "Usage: " << argv[0] << " [page.png]\n";
        return 2;
    }
    try {
        return classifyPage(argc == 2 ? argv[1] : FOLION_SAMPLE_DIR "/Page.png");
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
        return 1;
    }
}
