/*
 * Checks when the owner creates, keeps, replaces and releases the engine of the selected device,
 * using fake GPUs. The fake engines write to one shared log, so the order of events is compared as
 * well as their number. Selection and driver are global, so the fixture installs the fake driver
 * before each test and puts both back afterwards.
 */
#include "MathEngine/CpuMathEngine.h"
#include "MathEngine/GpuDriver.h"
#include "TestSupport.h"

#include <Basalt/Module.h>
#include <Folion/Core/MathEngineOwner.h>
#include <Folion/Module/ClassifiersManager.h>

namespace Testing {

using namespace Lattix;
using Folion::CMathEngineOwner;

namespace {

// "+0" records the creation of engine 0, "-0" its destruction and "c" a clean-up, which carries no
// index.
std::string events;

// The first two GPUs work; the third gives an engine of the wrong kind.
struct CFakeEngine : CCpuMathEngine {
    explicit CFakeEngine(int index) : Index(index) { events += "+" + std::to_string(index); }
    ~CFakeEngine() override { events += "-" + std::to_string(Index); }

    void GetMathEngineInfo(CMathEngineInfo& info) const override
    {
        info.Type = Index < 2 ? TMathEngineType::Cuda : TMathEngineType::Cpu;
    }
    void CleanUp() noexcept override { events += "c"; }

    int Index;
};

struct CFakeGpus : IGpuMathEngineManager {
    int GetMathEngineCount() const override { return 3; }
    std::unique_ptr<IMathEngine> CreateMathEngine(int index, std::size_t, int) const override
    {
        return std::make_unique<CFakeEngine>(index);
    }
};

struct MathEngineOwner : testing::Test {
    MathEngineOwner()
    {
        events.clear();
        SetGpuDriver([]() -> std::unique_ptr<IGpuMathEngineManager> { return std::make_unique<CFakeGpus>(); });
    }
    ~MathEngineOwner() override
    {
        CMathEngineOwner::SetUseCudaEngine(false);
        SetGpuDriver(nullptr);
    }
};

} // namespace

TEST_F(MathEngineOwner, KeepsOneGpuEngineUntilTheSelectionChangesOrTheModuleIsReleased)
{
    EXPECT_EQ(&CMathEngineOwner::GetMathEngine(), &GetDefaultCpuMathEngine());
    // Device -1 ends up with engine 0. Repeating it creates nothing, and switching to 1 destroys
    // the old engine before the new one is made.
    for (const int device : {-1, -1, 1}) {
        CMathEngineOwner::SetUseCudaEngine(true, device);
        CMathEngineOwner::GetMathEngine();
    }
    EXPECT_EQ(events, "+0-0+1");

    Folion::CClassifiersManager::GetObjectW();
    // The release cleans up and destroys engine 1 but keeps the selection, so the next request
    // creates engine 1 again.
    ReleaseModules();
    CMathEngineOwner::GetMathEngine();
    EXPECT_EQ(events, "+0-0+1c-1+1");
}

TEST_F(MathEngineOwner, RefusesBadSelectionsEveryTime)
{
    EXPECT_ERROR("InternalError MathEngineOwner 25", CMathEngineOwner::SetUseCudaEngine(false, 0));
    EXPECT_ERROR("InternalError MathEngineOwner 26", CMathEngineOwner::SetUseCudaEngine(true, -2));
    // Index 3 is one past the last fake GPU. Selecting it succeeds; the device count is checked
    // only when the engine is requested.
    CMathEngineOwner::SetUseCudaEngine(true, 3);
    EXPECT_ERROR("InternalError MathEngineOwner 52", CMathEngineOwner::GetMathEngine());
    CMathEngineOwner::SetUseCudaEngine(true, 2);
    EXPECT_ERROR("InternalError MathEngineOwner 60", CMathEngineOwner::GetMathEngine());
    // A refused engine is not kept, so a second request fails in the same way instead of returning
    // it.
    EXPECT_ERROR("InternalError MathEngineOwner 60", CMathEngineOwner::GetMathEngine());
}

TEST_F(MathEngineOwner, AManagerIsReleasedThoughTheSelectedGpuIsAbsent)
{
    SetGpuDriver(nullptr);
    CMathEngineOwner::SetUseCudaEngine(true);
    EXPECT_ERROR("InternalError MathEngineOwner 57", CMathEngineOwner::GetMathEngine());
    Folion::CClassifiersManager::GetObjectW();
    // No engine was ever created here, and the release must cope with that.
    EXPECT_NO_THROW(ReleaseModules());
}

} // namespace Testing
