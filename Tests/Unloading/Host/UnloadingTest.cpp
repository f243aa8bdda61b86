/*
 * Checks that the module can be loaded, used and removed from a running process without leaving
 * traces. The tests reach it directly through LoadModule or through a client library opened with
 * dlopen, let the client compute a known answer, and then confirm that the mapping, the registered
 * class and the message text are gone. They cover repeated loading, a thread that outlives the
 * module, tasks still running at release, unloading or exit, the caller's memory manager, and
 * names that are already taken.
 */
#include "ReferenceCases.h"
#include "ThreadSupport.h"

#include <Basalt/Module.h>
#include <Lattix/DnnLayers.h>

#include <latch>
#include <thread>

#include <dlfcn.h>

namespace Testing {

using testing::HasSubstr;

namespace {

constexpr const wchar_t* ClassName = L"Folion.BinaryLogisticRegression";
// Its text comes from the module while that is loaded; otherwise Text() falls back to the name,
// which makes it a probe for leftovers.
constexpr CError ModulesMessage(L"ERR_FN__CLASSIFICATION_XML_ERROR");
// The model's free term is -2.8953, and 1024 / (1 + e^2.8953) = 53.6.
constexpr int ExpectedQuality = 53;

bool isModuleMapped()
{
    // The system's own list of mappings shows whether the library is really out of memory,
    // whatever the registries say.
    return ReadFile(L"/proc/self/maps").find("libFolionClassification") != std::string::npos;
}

void expectModuleGone()
{
    EXPECT_FALSE(isModuleMapped());
    EXPECT_FALSE(IsRegisteredClassName(ClassName));
    EXPECT_EQ(ModulesMessage.Text(), ModulesMessage.Name());
}

int qualityOfZeros(void* client, const CPatternsFolder& patterns)
{
    // The compiler cannot check this cast, so it must be kept in step with the signature in
    // Client.cpp.
    const auto function = reinterpret_cast<int (*)(const wchar_t*, const wchar_t*)>(dlsym(client, "QualityOfZeros"));
    return function(
        OwnReferenceCase("statistical", "LogisticUchar").File(".xml").Ptr(), (patterns / L"Models.clc").Ptr());
}

// What two tasks write when they were stopped while the module was still whole.
constexpr const char* TasksFarewell = "The task has ended in order.\nThe task has ended in order.\n";

void* openClientWithRunningTasks(const CPatternsFolder& patterns)
{
    void* client = dlopen(FOLION_CLIENT_FILE, RTLD_LAZY);
    // This call also writes Models.clc, which the tasks are given next, so it has to come first.
    EXPECT_EQ(qualityOfZeros(client, patterns), ExpectedQuality);
    reinterpret_cast<void (*)(const wchar_t*, int)>(dlsym(client, "StartTasks"))((patterns / L"Models.clc").Ptr(), 2);
    return client;
}

} // namespace

TEST(Unloading, TheModuleIsUsedReleasedAndUnmappedTwice)
{
    const CPatternsFolder patterns;
    // The second round shows that the first left nothing behind that hinders a new load.
    for (int round = 0; round < 2; ++round) {
        const TModuleHandle module = LoadModule(L"" FOLION_MODULE_FILE);
        void* client = dlopen(FOLION_CLIENT_FILE, RTLD_NOW);
        ASSERT_NE(client, nullptr) << dlerror();
        EXPECT_TRUE(isModuleMapped() && IsRegisteredClassName(ClassName));
        EXPECT_EQ(ModulesMessage.Text(), L"Error while reading xml file.");
        EXPECT_EQ(CXmlText(FindModuleResource(module, L"DELAY_LOAD")).Root().GetName(), L"Profiles");
        EXPECT_EQ(qualityOfZeros(client, patterns), ExpectedQuality);

        // The modules are released while their code is still mapped. Both the client and the
        // handle keep the module loaded, so it can go only after both are closed.
        ReleaseModules();
        dlclose(client);
        FreeModule(module);
        expectModuleGone();
    }
}

TEST(Unloading, AThreadWithAManagerMayOutliveTheModule)
{
    const CPatternsFolder patterns;
    void* client = dlopen(FOLION_CLIENT_FILE, RTLD_NOW);
    ASSERT_NE(client, nullptr) << dlerror();
    // The two latches hold the worker between its answer and its end: it has used the module
    // before the unloading and exits only after it, when the module's code is no longer mapped.
    std::latch hasAnswered(1);
    std::latch isUnloaded(1);
    std::thread worker([&] {
        EXPECT_EQ(qualityOfZeros(client, patterns), ExpectedQuality);
        hasAnswered.count_down();
        isUnloaded.wait();
    });
    hasAnswered.wait();
    dlclose(client);
    expectModuleGone();
    isUnloaded.count_down();
    worker.join();
}

TEST(Unloading, RunningTasksAreStoppedByTheReleaseOrElseByTheUnloading)
{
    const CPatternsFolder patterns;
    const CNewThreads threads;
    // In the first round the release must end the threads before dlclose; in the second, dlclose
    // alone has to do it.
    for (const bool isReleased : {true, false}) {
        testing::internal::CaptureStderr();
        void* client = openClientWithRunningTasks(patterns);
        // Waits until both task threads exist, so that the stop below meets running tasks.
        EXPECT_TRUE(threads.SettleAt(2));
        if (isReleased) {
            ReleaseModules();
            EXPECT_TRUE(threads.SettleAt(0));
        }
        dlclose(client);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), TasksFarewell);
        EXPECT_TRUE(threads.SettleAt(0));
        expectModuleGone();
    }
}

TEST(Unloading, RunningTasksAreStoppedAtExitBeforeOlderStaticObjectsGo)
{
    const CPatternsFolder patterns;
    const auto exitUnderLoad = [&] {
        // Exit handlers run in reverse order of registration. This one is registered before the
        // client is opened, so its line must come after the farewells of the tasks.
        std::atexit([] { std::fputs("The program's objects go.", stderr); });
        openClientWithRunningTasks(patterns);
        std::exit(0);
    };
    // The lambda runs in a child process, so its exit does not end the test program. The whole
    // error output is compared, which fixes the order of the lines as well.
    EXPECT_EXIT(exitUnderLoad(), testing::ExitedWithCode(0),
        testing::Eq(std::string(TasksFarewell) + "The program's objects go."));
}

TEST(Unloading, LoadingTakesNothingFromTheCallersMemoryManager)
{
    CCountingManager memory;
    // From here on the counter sees what is taken through the current manager, and a single
    // allocation during the load fails the test.
    const CMemoryManagerSwitcher switcher(&memory);
    const TModuleHandle module = LoadModule(L"" FOLION_MODULE_FILE);
    EXPECT_EQ(memory.Allocations, 0);
    FreeModule(module);
    EXPECT_EQ(CMemoryManagerSwitcher::CurrentManager(), &memory);
}

// A module that cannot take a name it registers does not load, and leaves the name to whoever has it.
TEST(Unloading, AClashOfNamesRefusesTheLoad)
{
    struct CSquatter : virtual IObject {};
    struct CSquattingLayer : Lattix::CSinkLayer {
        using CSinkLayer::CSinkLayer;
    };
    constexpr const char* LayerName = "Folion.DifferentiableBinarizationLogit";
    const auto refusesTheLoad = [] {
        testing::internal::CaptureStderr();
        EXPECT_ERROR("FileError", LoadModule(L"" FOLION_MODULE_FILE));
        EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("is registered already"));
    };
    {
        // The registration lasts for this block. It must end before expectModuleGone, which
        // expects the same name to be free.
        const auto registration = RegisterClass<CSquatter>(ClassName);
        refusesTheLoad();
        // The refused load must leave the name with its first owner, which can still create
        // objects by it.
        EXPECT_NE(CreateObject<CSquatter>(ClassName), nullptr);
    }
    expectModuleGone();
    {
        const auto registration = Lattix::RegisterLayer<CSquattingLayer>(LayerName);
        refusesTheLoad();
        EXPECT_EQ(Lattix::GetLayerClass(*Lattix::CreateLayer(LayerName, Lattix::GetDefaultCpuMathEngine())), LayerName);
    }
    expectModuleGone();
    EXPECT_FALSE(Lattix::IsRegisteredLayerClass(LayerName));
    // This name was never in dispute, so it shows that a refused load leaves none of its other
    // layer names behind either.
    EXPECT_FALSE(Lattix::IsRegisteredLayerClass("Folion.BinarizeSplitModelPredictionsLayer"));
}

} // namespace Testing
