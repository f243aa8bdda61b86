#include "ReferenceCases.h"

#include <Basalt/Module.h>

#include <latch>
#include <thread>

#include <dlfcn.h>

namespace Testing {

using testing::HasSubstr;

namespace {

constexpr const wchar_t* ClassName = L"Folion.BinaryLogisticRegression";
constexpr CError ModulesMessage(L"ERR_FN__CLASSIFICATION_XML_ERROR");
// The model's free term is -2.8953, and 1024 / (1 + e^2.8953) = 53.6.
constexpr int ExpectedQuality = 53;

bool isModuleMapped()
{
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
    const auto function = reinterpret_cast<int (*)(const wchar_t*, const wchar_t*)>(dlsym(client, "QualityOfZeros"));
    return function(
        OwnReferenceCase("statistical", "LogisticUchar").File(".xml").Ptr(), (patterns / L"Models.clc").Ptr());
}

} // namespace

TEST(Unloading, TheModuleIsUsedReleasedAndUnmappedTwice)
{
    const CPatternsFolder patterns;
    for (int round = 0; round < 2; ++round) {
        const TModuleHandle module = LoadModule(L"" FOLION_MODULE_FILE);
        void* client = dlopen(FOLION_CLIENT_FILE, RTLD_NOW);
        ASSERT_NE(client, nullptr) << dlerror();
        EXPECT_TRUE(isModuleMapped() && IsRegisteredClassName(ClassName));
        EXPECT_EQ(ModulesMessage.Text(), L"Error while reading xml file.");
        EXPECT_EQ(CXmlText(FindModuleResource(module, L"DELAY_LOAD")).Root().GetName(), L"Profiles");
        EXPECT_EQ(qualityOfZeros(client, patterns), ExpectedQuality);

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

TEST(Unloading, LoadingTakesNothingFromTheCallersMemoryManager)
{
    CCountingManager memory;
    const CMemoryManagerSwitcher switcher(&memory);
    const TModuleHandle module = LoadModule(L"" FOLION_MODULE_FILE);
    EXPECT_EQ(memory.Allocations, 0);
    FreeModule(module);
    EXPECT_EQ(CMemoryManagerSwitcher::CurrentManager(), &memory);
}

TEST(Unloading, AClashOfClassNamesRefusesTheLoad)
{
    struct CSquatter : virtual IObject {};
    {
        const auto registration = RegisterClass<CSquatter>(ClassName);
        testing::internal::CaptureStderr();
        EXPECT_ERROR("FileError", LoadModule(L"" FOLION_MODULE_FILE));
        EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("is registered already"));
        EXPECT_NE(CreateObject<CSquatter>(ClassName), nullptr);
    }
    expectModuleGone();
}

} // namespace Testing
