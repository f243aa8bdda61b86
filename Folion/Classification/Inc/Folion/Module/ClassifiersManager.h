#pragma once

#include <Folion/Module/AsyncProcessor.h>
#include <Folion/Module/ClassifiersCollection.h>

namespace Folion {

namespace DnnTools {
class CDnnWrapper;
} // namespace DnnTools

// Where callers get their models. Every thread has its own manager, which reads "<collection>.clc" from the folder
// "Folion.Patterns" at the first request and keeps it. A model is valid until its manager is released or its thread
// ends, and is for that thread alone. What the manager keeps never comes from the caller's memory manager.
class BSL_EXPORT CClassifiersManager {
public:
    // The calling thread's manager, created at the first call.
    static const CClassifiersManager* GetObjectW();
    // Deletes the calling thread's manager and, unless called by one of its tasks, the process-wide async processor.
    static void ReleaseObject() noexcept;
    // The process-wide async processor. Other arguments than the last time destroy it and build a new one, which a
    // task of the processor cannot ask for; that and a negative count are internal errors. There is no lock: no other
    // thread may ask for it or release it while it is being built or destroyed.
    static Async::CAsyncProcessor& GetAsyncProcessor(int threadsCount, bool useThreads);

    CClassifiersManager(const CClassifiersManager&) = delete;
    CClassifiersManager& operator=(const CClassifiersManager&) = delete;
    ~CClassifiersManager();

    // The manager that collections are built with: null, the default allocation.
    IMemoryManager* GetClassifiersAllocator() const { return memoryManager; }

    // Collection names are compared exactly, model names without regard to case. A missing or damaged file raises a
    // file or archive error and is tried again at the next request; an unknown model is an internal error.
    const IClassifier* GetClassifier(const CUnicodeString& collection, const CUnicodeString& name) const;
    const CPlateModel* GetPlateModel(const CUnicodeString& collection, const CUnicodeString& name) const;
    const CImageClassifier* GetRleImageClassifier(const CUnicodeString& collection, const CUnicodeString& name) const;
    const CMultiTaskImageClassifier* GetMultiTaskImageClassifier(
        const CUnicodeString& collection, const CUnicodeString& name) const;
    const CImageToImageClassifier* GetImageToImageClassifier(
        const CUnicodeString& collection, const CUnicodeString& name) const;
    const CObjectsOnImageLocator* GetObjectsOnImageLocator(
        const CUnicodeString& collection, const CUnicodeString& name) const;
    const IRegressor* GetRegressor(const CUnicodeString& collection, const CUnicodeString& name) const;
    const CSegLinksNetModel* GetSegLinksNetModel(const CUnicodeString& collection, const CUnicodeString& name) const;
    // The network of the file of exactly that name in "Folion.Patterns", read and optimized at the first request, on
    // the engine of the engine owner. A missing or damaged file raises its error and is tried again next time.
    DnnTools::CDnnWrapper* GetDnnWrapper(const CUnicodeString& name) const;

private:
    IMemoryManager* const memoryManager;
    mutable CPointerArray<CClassifiersCollection> collections;
    mutable CMap<CUnicodeString, const CClassifiersCollection*> collectionsByName;
    mutable CPointerArray<DnnTools::CDnnWrapper> dnnWrappers;
    mutable CMap<CUnicodeString, DnnTools::CDnnWrapper*> dnnWrappersByName;

    CClassifiersManager();

    const CClassifiersCollection* loadClassifiersCollection(const CUnicodeString& name) const;
};

} // namespace Folion
