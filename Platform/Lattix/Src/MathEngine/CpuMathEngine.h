#pragma once

#include <Lattix/MathEngine.h>

namespace Lattix {

// The engine on the processor. It works on the caller's thread and has no state but each thread's scratch memory.
// Exported so that a test can derive a stand-in for a GPU engine from it.
class BSL_EXPORT CCpuMathEngine : public IMathEngine {
public:
    // In bytes, of every buffer: the widest vector and a cache line.
    static constexpr std::size_t Alignment = 64;

    void GetMathEngineInfo(CMathEngineInfo& info) const override;
    void CleanUp() noexcept override;

    CFloatHandle HeapAlloc(std::size_t count) override;
    void HeapFree(CFloatHandle buffer) noexcept override;
    CFloatHandle StackAlloc(std::size_t count) override;
    void StackFree(CFloatHandle buffer) noexcept override;

    void CopyFromHost(CFloatHandle target, std::span<const float> source) override;
    void CopyToHost(std::span<float> target, CFloatHandle source) override;

    void VectorFill(CFloatHandle result, float value, int count) override;
    void VectorAdd(CFloatHandle first, CFloatHandle second, CFloatHandle result, int count) override;
    void VectorSub(CFloatHandle first, CFloatHandle second, CFloatHandle result, int count) override;
    void VectorMultiply(CFloatHandle first, CFloatHandle result, int count, CFloatHandle factor) override;
    void VectorMultiplyAndAdd(
        CFloatHandle first, CFloatHandle second, CFloatHandle result, int count, CFloatHandle factor) override;

    void MultiplyMatrixByMatrix(int batchSize, CFloatHandle first, int firstHeight, int firstWidth, CFloatHandle second,
        int secondWidth, CFloatHandle result, int resultBufferSize) override;
    void MatrixLogSumExpByRows(
        CFloatHandle matrix, int height, int width, CFloatHandle result, int resultSize) override;
};

} // namespace Lattix
