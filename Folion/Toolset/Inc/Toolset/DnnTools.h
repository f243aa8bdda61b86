#pragma once

#include <Folion/Objects/Foundation.h>
#include <Lattix/Dnn.h>

#include <memory>

// The module's own tools for networks of the engine.
namespace Folion::DnnTools {

// A network read from a file of the folder "Folion.Patterns" and optimized once. Not copied; the engine must outlive
// it. A missing or damaged file raises the file or archive error, and nothing of the wrapper remains.
class BSL_EXPORT CDnnWrapper {
public:
    CDnnWrapper(const CUnicodeString& name, Lattix::IMathEngine& mathEngine);
    CDnnWrapper(const CDnnWrapper&) = delete;
    CDnnWrapper& operator=(const CDnnWrapper&) = delete;
    ~CDnnWrapper();

    Lattix::IMathEngine& GetMathEngine() const { return mathEngine; }
    Lattix::CDnn& GetNet() { return *net; }
    const Lattix::CDnn& GetNet() const { return *net; }

private:
    Lattix::IMathEngine& mathEngine;
    std::unique_ptr<Lattix::CRandom> random;
    std::unique_ptr<Lattix::CDnn> net;
};

// Merges the batch normalizations, then lets the engine fuse what it can. When the setup switch
// "Final.ShowOptimizationReports" of "Folion.Toolset\Dnn" is on, a message box on standard error tells what was done,
// after the title.
BSL_EXPORT void OptimizeNet(Lattix::CDnn& net, const CUnicodeString& title);

// Takes each batch normalization into the convolution or fully connected layer that feeds it and nothing else, and
// returns how many were merged. Those that stay are counted through notMergedCount; without it they are internal
// errors. A batch normalization that nothing reads is an internal error in any case.
BSL_EXPORT int MergeBatchNormalization(Lattix::CDnn& net, int* notMergedCount);

} // namespace Folion::DnnTools
