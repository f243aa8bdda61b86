/*
 * Keeps the process-wide choice between the default CPU engine and a GPU engine, and owns the
 * latter. Choosing only records the selection; the GPU engine is created at the first request and
 * then reused. One mutex guards the selection and the engine, but not the use of a reference
 * already handed out.
 */
#include "MathEngineRelease.h"

#include <Folion/Core/MathEngineOwner.h>
#include <Folion/Objects/Foundation.h>

#include <mutex>

namespace Folion {

using Lattix::IMathEngine;

namespace {

constexpr const char* Source = "MathEngineOwner";
constexpr int AnyDevice = -1;

struct CSelection {
    std::mutex Mutex;
    bool UseCuda = false;
    int DeviceIndex = AnyDevice;
    std::unique_ptr<IMathEngine> GpuEngine;
};

// Built early, so that it is destroyed after the managers whose networks run on its engine.
[[gnu::init_priority(200)]] CSelection selection;

std::unique_ptr<IMathEngine> createOnDevice(int deviceIndex)
{
    if (deviceIndex == AnyDevice) {
        return Lattix::CreateGpuMathEngine(0, 0);
    }
    const auto manager = Lattix::CreateGpuMathEngineManager();
    Require(manager != nullptr, "there is no manager of GPU engines");
    const int count = manager->GetMathEngineCount();
    Require(deviceIndex < count, {Source, 52, "the GPU {} is not among the {} found"}, deviceIndex, count);
    return manager->CreateMathEngine(deviceIndex, 0, 0);
}

// Called with the selection's mutex held. If a check fails after creation, the unique_ptr destroys
// the engine.
std::unique_ptr<IMathEngine> createGpuEngine(int deviceIndex)
{
    const CMemoryManagerSwitcher defaultAllocation(nullptr);
    // Set before creation, so that it is in place for errors raised there.
    Lattix::SetMathEngineExceptionHandler(Lattix::GetExceptionHandler());
    std::unique_ptr<IMathEngine> engine = createOnDevice(deviceIndex);
    Require(engine != nullptr, {Source, 57, "no GPU engine could be created"});
    Lattix::CMathEngineInfo info;
    engine->GetMathEngineInfo(info);
    Require(info.Type == Lattix::TMathEngineType::Cuda, {Source, 60, "the GPU engine is of the kind {}"}, info.Type);
    return engine;
}

} // namespace

void CMathEngineOwner::SetUseCudaEngine(bool useCuda, int deviceIndex)
{
    if (deviceIndex != AnyDevice) {
        Require(useCuda, {Source, 25, "the device {} is named without selecting the GPU"}, deviceIndex);
        Require(deviceIndex >= 0, {Source, 26, "the device index {} is negative"}, deviceIndex);
    }
    const std::lock_guard lock(selection.Mutex);
    // Repeating the current selection keeps the engine. Any change, even from AnyDevice to device
    // 0, destroys it, and references from GetMathEngine must no longer be used.
    if (useCuda != selection.UseCuda || deviceIndex != selection.DeviceIndex) {
        selection.GpuEngine.reset();
        selection.DeviceIndex = deviceIndex;
        selection.UseCuda = useCuda;
    }
}

IMathEngine& CMathEngineOwner::GetMathEngine()
{
    const std::lock_guard lock(selection.Mutex);
    if (!selection.UseCuda) {
        return Lattix::GetDefaultCpuMathEngine();
    }
    if (selection.GpuEngine == nullptr) {
        // If creation raises an error, the pointer stays null and the next request tries again.
        selection.GpuEngine = createGpuEngine(selection.DeviceIndex);
    }
    return *selection.GpuEngine;
}

void CleanUpMathEngine() noexcept
{
    const std::lock_guard lock(selection.Mutex);
    // The pointer is null when the GPU is selected but its engine is not created yet; then there
    // is nothing to free.
    if (IMathEngine* engine = selection.UseCuda ? selection.GpuEngine.get() : &Lattix::GetDefaultCpuMathEngine()) {
        engine->CleanUp();
    }
}

void DestroyGpuMathEngine() noexcept
{
    const std::lock_guard lock(selection.Mutex);
    // Ends the life of references that GetMathEngine gave to this engine.
    selection.GpuEngine.reset();
}

} // namespace Folion
