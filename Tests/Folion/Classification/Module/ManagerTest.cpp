/*
 * Checks the manager that loads collection files from the patterns folder and hands out pointers
 * to the models in them. The fixture writes one collection before each test, and Get asks for its
 * model in another letter case. The tests then damage or rewrite the file to tell a remembered
 * model from one read again.
 */
#include "FloatingPointModes.h"
#include "LogisticSample.h"

#include <Basalt/Module.h>

#include <cfenv>
#include <latch>
#include <thread>

#include <xmmintrin.h>

namespace Testing {

namespace {

struct Manager : testing::Test {
    CPatternsFolder Patterns;

    Manager() { SaveLogistic(Patterns / L"Models.clc", L"Model"); }

    static const IClassifier* Get(const CUnicodeString& collection = L"Models")
    {
        return CClassifiersManager::GetObjectW()->GetClassifier(collection, L"MODEL");
    }
};

} // namespace

TEST_F(Manager, EachThreadGetsItsOwnModelWithTheReferenceAnswers)
{
    const IClassifier* models[2] = {};
    // Neither thread goes on until both have loaded, so the two pointers belong to models that
    // exist at the same time. After the joins only the addresses are compared.
    std::latch bothLoaded(2);
    const auto work = [&](int index) {
        models[index] = Get();
        bothLoaded.arrive_and_wait();
        ExpectReferenceAnswers(*models[index], LogisticCase());
    };
    std::thread first(work, 0);
    std::thread second(work, 1);
    first.join();
    second.join();
    EXPECT_NE(models[0], models[1]);
}

TEST_F(Manager, ReadsAFileOnceButRetriesAFailure)
{
    const IClassifier* model = Get();
    WriteFile(Patterns / L"Models.clc", "damaged");
    EXPECT_EQ(Get(), model);
    // The model's name is found in any case, but the collection's is not: "models" does not reach
    // the collection already loaded.
    EXPECT_ERROR("FileError", Get(L"models"));

    // Without the release the remembered model would hide the damaged file. The failure itself is
    // not remembered: the next Get reads the repaired file with no second release.
    CClassifiersManager::ReleaseObject();
    EXPECT_ERROR(BadArchive, Get());
    SaveLogistic(Patterns / L"Models.clc", L"model");
    EXPECT_EQ(Get()->GetParams().Name, L"model");
}

TEST_F(Manager, TakesNothingFromTheCallersMemoryManager)
{
    // Both strings are built before the switch, so nothing they allocate is counted.
    const CUnicodeString collection = L"Models";
    const CUnicodeString name = L"Model";
    CCountingManager memory;
    const CMemoryManagerSwitcher switcher(&memory);
    EXPECT_NE(CClassifiersManager::GetObjectW()->GetClassifier(collection, name), nullptr);
    EXPECT_EQ(memory.Allocations, 0);
    EXPECT_EQ(CClassifiersManager::GetObjectW()->GetClassifiersAllocator(), nullptr);
    EXPECT_EQ(CMemoryManagerSwitcher::CurrentManager(), &memory);
}

TEST_F(Manager, TheReleaseCallbackResetsTheManagerAndTheFloatingPointState)
{
    Get();
    WriteFile(Patterns / L"Models.clc", "damaged");
    // Given back after the test, even where the release failed to reset it.
    const CFloatingPointModeScope hostMode(
        {"upward, denormals are zero and flush to zero", DenormalsAreZero | FlushToZero, FE_UPWARD});
    // The state is spoilt in three more ways: a raised flag, an enabled trap and, from the scope
    // above, the rounding. Old flags are cleared first so that only the inexact one is set.
    std::feclearexcept(FE_ALL_EXCEPT);
    std::feraiseexcept(FE_INEXACT);
    feenableexcept(FE_DIVBYZERO);

    ReleaseModules();
    // 0x1F80 is the default SSE state: every exception masked, no flag raised, rounding to
    // nearest, denormals kept.
    EXPECT_EQ(_mm_getcsr(), 0x1F80u);
    EXPECT_EQ(std::pair(fegetexcept(), std::fegetround()), std::pair(0, FE_TONEAREST));
    EXPECT_ERROR(BadArchive, Get());
}

} // namespace Testing
