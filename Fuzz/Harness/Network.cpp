#include "Harness.h"

#include <Lattix/DnnLayers.h>
#include <Toolset/DnnTools.h>

namespace Folion::Fuzzing {

namespace {

std::string store(Lattix::CDnn& net)
{
    CMemoryFile file;
    CArchive archive(file, CArchive::TDirection::Storing);
    net.Serialize(archive);
    archive.Close();
    return file.Bytes();
}

// A network that cannot be stored raises its error, as a binarization layer does for the negative lambda that it
// read; what a network stores reads back into the same bytes.
void storeAndReread(Lattix::CDnn& net)
{
    std::string stored;
    IgnoringFoundationErrors([&] { stored = store(net); });
    if (stored.empty()) {
        return;
    }
    RequireReadsBack(stored, "network", [&](CArchive& archive) {
        Lattix::CRandom random;
        Lattix::CDnn reread(random, net.GetMathEngine());
        reread.Serialize(archive);
        return store(reread);
    });
}

} // namespace

void FuzzNetwork(CInputBytes bytes)
{
    Lattix::CRandom random;
    Lattix::CDnn net(random, Lattix::GetDefaultCpuMathEngine());
    bool isRead = false;
    IgnoringFoundationErrors([&] {
        CMemoryFile file({reinterpret_cast<const char*>(bytes.data()), bytes.size()}, L"input.net");
        CArchive archive(file, CArchive::TDirection::Loading);
        net.Serialize(archive);
        isRead = true;
    });
    if (!isRead) {
        return;
    }
    storeAndReread(net);
    // As it was read, with its own activations and normalizations, then optimized.
    const bool isSmall = SourceValuesCount(net) <= CLimits::NetworkValues;
    if (isSmall) {
        IgnoringFoundationErrors([&] { net.RunOnce(); });
    }
    bool isOptimized = false;
    IgnoringFoundationErrors([&] {
        DnnTools::OptimizeNet(net, L"");
        isOptimized = true;
    });
    if (isOptimized && isSmall) {
        IgnoringFoundationErrors([&] { net.RunOnce(); });
        IgnoringFoundationErrors([&] { net.RunOnce(); });
    }
    storeAndReread(net);
}

} // namespace Folion::Fuzzing
