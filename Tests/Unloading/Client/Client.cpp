// A library that links the module, as another module of the platform would. The test opens and closes it.

#include <Folion/Classification.h>

#include <cstdio>
#include <thread>

using namespace Folion;

// Saves the model of an XML file as a collection, takes it from the manager and asks it about an object of zeros.
extern "C" BSL_EXPORT int QualityOfZeros(const wchar_t* xmlPath, const wchar_t* collectionPath)
{
    CClassifiersCollection collection;
    collection.AddClassifierFromXML(xmlPath);
    collection.SaveToFile(collectionPath);

    const CUnicodeString& name = collection.GetClassifiers()[0]->GetParams().Name;
    const IClassifier* model = CClassifiersManager::GetObjectW()->GetClassifier(L"Models", name);
    const CFeaturesSet& set = model->GetParams().FeaturesSet;
    const CObjectFeatures zeros(New<CDoubleSimpleFeaturesValues>(CArray<double>(set.Size())), set);
    return model->EstimateProbability(zeros, 1).Units();
}

namespace {

// Works with its thread's manager until it is cancelled, and then once more from nothing.
class CBusyTask : public Loomix::ITask {
public:
    CBusyTask(CUnicodeString name, std::atomic<int>& started) : name(std::move(name)), started(started) {}

    bool Run(Loomix::ITaskHandle*) override
    {
        useModel();
        ++started;
        while (!isCancelled) {
            useModel();
            std::this_thread::yield();
        }
        CClassifiersManager::ReleaseObject();
        useModel();
        // An error is unwound while the thread that unloads the module holds the loader's lock.
        try {
            CClassifiersManager::GetObjectW()->GetClassifier(L"Models", L"Absent");
        } catch (const CInternalError&) {
            std::fputs("The task has ended in order.\n", stderr);
        }
        return false;
    }

    bool Cancel(Loomix::ITaskHandle*) override { return isCancelled = true; }

private:
    const CUnicodeString name;
    std::atomic<int>& started;
    std::atomic<bool> isCancelled = false;

    void useModel() const { CClassifiersManager::GetObjectW()->GetClassifier(L"Models", name); }
};

} // namespace

// Leaves the threads of the async processor busy with a model of the collection that QualityOfZeros has saved, and as
// many tasks queued.
extern "C" BSL_EXPORT void StartTasks(const wchar_t* collectionPath, int threadsCount)
{
    CClassifiersCollection collection;
    collection.LoadFromFile(collectionPath);
    const CUnicodeString& name = collection.GetClassifiers()[0]->GetParams().Name;
    auto* queue = CClassifiersManager::GetAsyncProcessor(threadsCount, true).GetProcessor().GetTaskQueue();
    std::atomic<int> started = 0;
    for (int i = 0; i < 2 * threadsCount; ++i) {
        queue->AddTask(New<CBusyTask>(name, started));
    }
    while (started < threadsCount) {
        std::this_thread::yield();
    }
}
