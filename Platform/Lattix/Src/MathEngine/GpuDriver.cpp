#include "GpuDriver.h"

#include <atomic>

namespace Lattix {

namespace {

struct CNoGpus : IGpuMathEngineManager {
    int GetMathEngineCount() const override { return 0; }
    std::unique_ptr<IMathEngine> CreateMathEngine(int, std::size_t, int) const override { return nullptr; }
};

std::atomic<TGpuDriver> gpuDriver = nullptr;

} // namespace

IGpuMathEngineManager::~IGpuMathEngineManager() = default;

void SetGpuDriver(TGpuDriver driver)
{
    gpuDriver = driver;
}

std::unique_ptr<IGpuMathEngineManager> CreateGpuMathEngineManager()
{
    const TGpuDriver driver = gpuDriver;
    return driver != nullptr ? driver() : std::make_unique<CNoGpus>();
}

std::unique_ptr<IMathEngine> CreateGpuMathEngine(std::size_t memoryLimit, int flags)
{
    const std::unique_ptr<IGpuMathEngineManager> manager = CreateGpuMathEngineManager();
    const bool hasGpu = manager != nullptr && manager->GetMathEngineCount() > 0;
    return hasGpu ? manager->CreateMathEngine(0, memoryLimit, flags) : nullptr;
}

} // namespace Lattix
