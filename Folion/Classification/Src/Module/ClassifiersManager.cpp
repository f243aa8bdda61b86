/*
 * Gives each thread a manager of its own, which loads model collections and builds networks when
 * they are first asked for and then keeps them by name. The typed getters all go through
 * loadClassifiersCollection and then ask the collection. The const methods fill these caches
 * without a lock, which fits a manager that is reached through its own thread. Everything handed
 * out belongs to the manager, so such pointers are dead after ReleaseObject.
 */
#include "AsyncProcessorRelease.h"
#include "MathEngineRelease.h"

#include <Basalt/ThreadLocal.h>
#include <Folion/Core/MathEngineOwner.h>
#include <Folion/Module/ClassifiersManager.h>
#include <Toolset/DnnTools.h>
#include <Toolset/PatternsFolder.h>

namespace Folion {

namespace {

CThreadLocal<CClassifiersManager> threadManager;

} // namespace

// Remembers the memory manager in force at construction. GetObjectW has switched to the default
// one by then, so later loads allocate there as well.
CClassifiersManager::CClassifiersManager() : memoryManager(CMemoryManagerSwitcher::CurrentManager()) {}

CClassifiersManager::~CClassifiersManager()
{
    // The maps by name hold plain pointers to what the arrays own, so each map is emptied before
    // its array.
    collectionsByName.DeleteAll();
    collections.DeleteAll();
    // The networks go before the engine's scratch memory is freed.
    dnnWrappersByName.DeleteAll();
    dnnWrappers.DeleteAll();
    CleanUpMathEngine();
}

const CClassifiersManager* CClassifiersManager::GetObjectW()
{
    if (threadManager.Get() == nullptr) {
        // The manager outlives this call, so it must not be allocated from a memory manager that
        // the caller has set only for a while.
        const CMemoryManagerSwitcher defaultAllocation(nullptr);
        threadManager.Reset(std::unique_ptr<CClassifiersManager>(new CClassifiersManager()));
    }
    return threadManager.Get();
}

void CClassifiersManager::ReleaseObject() noexcept
{
    // The tasks go first: they may have been lent this thread's models.
    ReleaseAsyncProcessor();
    // Only the calling thread's manager goes, and a later GetObjectW builds a new, empty one. The
    // async processor released above is shared by the whole module.
    threadManager.Reset();
}

const CClassifiersCollection* CClassifiersManager::loadClassifiersCollection(const CUnicodeString& name) const
{
    if (const auto* loaded = collectionsByName.Lookup(name)) {
        return *loaded;
    }
    // The collection stays after the caller's own memory manager may be gone, hence the switch
    // before anything is allocated.
    const CMemoryManagerSwitcher ownAllocation(memoryManager);
    auto collection = std::make_unique<CClassifiersCollection>();
    // The name "Digits" leads to the file "Digits.clc". If loading throws, nothing has been
    // recorded yet, and the next request tries again.
    LoadFromArchiveFile(GetPatternsFilePath(name + L".clc"), *collection);
    // With the room made first, nothing can fail once the map knows the collection.
    collections.Grow(collections.Size() + 1);
    collectionsByName.Set(name, collection.get());
    return collections.Add(std::move(collection));
}

// The first request for a collection loads its whole file; later ones for any model in it cost
// only lookups.
const IClassifier* CClassifiersManager::GetClassifier(
    const CUnicodeString& collection, const CUnicodeString& name) const
{
    return loadClassifiersCollection(collection)->GetClassifier(name);
}

const CPlateModel* CClassifiersManager::GetPlateModel(
    const CUnicodeString& collection, const CUnicodeString& name) const
{
    return loadClassifiersCollection(collection)->GetPlateModel(name);
}

const CImageClassifier* CClassifiersManager::GetRleImageClassifier(
    const CUnicodeString& collection, const CUnicodeString& name) const
{
    return loadClassifiersCollection(collection)->GetRleImageClassifier(name);
}

const CMultiTaskImageClassifier* CClassifiersManager::GetMultiTaskImageClassifier(
    const CUnicodeString& collection, const CUnicodeString& name) const
{
    return loadClassifiersCollection(collection)->GetMultiTaskImageClassifier(name);
}

const CImageToImageClassifier* CClassifiersManager::GetImageToImageClassifier(
    const CUnicodeString& collection, const CUnicodeString& name) const
{
    return loadClassifiersCollection(collection)->GetImageToImageClassifier(name);
}

const CObjectsOnImageLocator* CClassifiersManager::GetObjectsOnImageLocator(
    const CUnicodeString& collection, const CUnicodeString& name) const
{
    return loadClassifiersCollection(collection)->GetObjectsOnImageLocator(name);
}

const CSegLinksNetModel* CClassifiersManager::GetSegLinksNetModel(
    const CUnicodeString& collection, const CUnicodeString& name) const
{
    return loadClassifiersCollection(collection)->GetSegLinksNetModel(name);
}

const IRegressor* CClassifiersManager::GetRegressor(const CUnicodeString& collection, const CUnicodeString& name) const
{
    return loadClassifiersCollection(collection)->GetRegressor(name);
}

// Repeated calls with one name return the same wrapper, so its users on this thread share whatever
// state it holds.
DnnTools::CDnnWrapper* CClassifiersManager::GetDnnWrapper(const CUnicodeString& name) const
{
    if (DnnTools::CDnnWrapper* const* built = dnnWrappersByName.Lookup(name)) {
        return *built;
    }
    const CMemoryManagerSwitcher ownAllocation(memoryManager);
    auto wrapper = std::make_unique<DnnTools::CDnnWrapper>(name, CMathEngineOwner::GetMathEngine());
    // Growing first matters here too: if Add had to allocate and failed, the unique_ptr would free
    // the wrapper while the map still pointed to it.
    dnnWrappers.Grow(dnnWrappers.Size() + 1);
    dnnWrappersByName.Set(name, wrapper.get());
    return dnnWrappers.Add(std::move(wrapper));
}

} // namespace Folion
