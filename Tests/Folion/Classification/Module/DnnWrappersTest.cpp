#include "NetworkSupport.h"
#include "TestSupport.h"

#include <Folion/Classification.h>
#include <Toolset/DnnTools.h>

namespace Testing {

using Folion::CClassifiersManager;
using namespace Lattix;

namespace {

void storeNetwork(const CUnicodeString& path)
{
    CRandom random;
    CDnn dnn(random, GetDefaultCpuMathEngine());
    BuildMap(dnn, 16, true);
    StoreToArchiveFile(path, dnn);
}

Folion::DnnTools::CDnnWrapper* get(const CUnicodeString& name)
{
    return CClassifiersManager::GetObjectW()->GetDnnWrapper(name);
}

} // namespace

TEST(DnnWrappers, AreReadOnceByExactNameAndOptimized)
{
    CPatternsFolder patterns;
    storeNetwork(patterns / L"Map.dnn");
    // The report switch is off: the network is optimized all the same, and nothing is shown.
    testing::internal::CaptureStderr();
    Folion::DnnTools::CDnnWrapper* wrapper = get(L"Map.dnn");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(get(L"Map.dnn"), wrapper);
    EXPECT_EQ(&wrapper->GetMathEngine(), &Folion::CMathEngineOwner::GetMathEngine());
    // Of 27 layers, the 7 batch normalizations are merged and the 6 ReLU fused.
    EXPECT_EQ(wrapper->GetNet().GetLayerCount(), 27 - 7 - 6);
    wrapper->GetNet().RunOnce();

    EXPECT_ERROR("FileError", get(L"map.dnn"));
    WriteFile(patterns / L"Broken.dnn", ReadFile(patterns / L"Map.dnn").substr(0, 100));
    EXPECT_ERROR(BadArchive, get(L"Broken.dnn"));
    storeNetwork(patterns / L"Broken.dnn");
    EXPECT_NE(get(L"Broken.dnn"), nullptr);
}

} // namespace Testing
