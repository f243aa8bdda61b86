#pragma once

#include <Basalt/Errors.h>

#include <cstddef>
#include <memory>
#include <span>

namespace Lattix {

// A position in an engine's memory. Callers only hand it to the engine; on the CPU it is an address.
class CFloatHandle {
public:
    CFloatHandle() = default;
    explicit CFloatHandle(float* address) : address(address) {}

    bool IsNull() const { return address == nullptr; }
    float* Address() const { return address; }
    CFloatHandle operator+(std::ptrdiff_t count) const { return CFloatHandle(address + count); }

private:
    float* address = nullptr;
};

enum class TMathEngineType { Undefined = 0, Cpu = 1, Cuda = 2 };

// What GetMathEngineInfo tells of an engine.
struct CMathEngineInfo {
    TMathEngineType Type = TMathEngineType::Undefined;
};

// Memory and single-precision arithmetic on one device. Any number of threads may use an engine at once, each on its
// own buffers. Buffers take nothing from a memory manager and must be freed before their engine is destroyed.
// Counts are in floats. The result of an element-wise operation may be one of its operands.
struct BSL_EXPORT IMathEngine {
    virtual ~IMathEngine();

    virtual void GetMathEngineInfo(CMathEngineInfo& info) const = 0;
    // Frees the scratch memory that the calling thread is not using.
    virtual void CleanUp() noexcept = 0;

    // A long-lived buffer; see CFloatBuffer.
    virtual CFloatHandle HeapAlloc(std::size_t count) = 0;
    virtual void HeapFree(CFloatHandle buffer) noexcept = 0;
    // Scratch memory of the calling thread, freed in the reverse order of allocation; see CFloatStackBuffer.
    virtual CFloatHandle StackAlloc(std::size_t count) = 0;
    virtual void StackFree(CFloatHandle buffer) noexcept = 0;

    virtual void CopyFromHost(CFloatHandle target, std::span<const float> source) = 0;
    virtual void CopyToHost(std::span<float> target, CFloatHandle source) = 0;

    virtual void VectorFill(CFloatHandle result, float value, int count) = 0;
    virtual void VectorAdd(CFloatHandle first, CFloatHandle second, CFloatHandle result, int count) = 0;
    virtual void VectorSub(CFloatHandle first, CFloatHandle second, CFloatHandle result, int count) = 0;
    // result = first x *factor
    virtual void VectorMultiply(CFloatHandle first, CFloatHandle result, int count, CFloatHandle factor) = 0;
    // result = first + *factor x second
    virtual void VectorMultiplyAndAdd(
        CFloatHandle first, CFloatHandle second, CFloatHandle result, int count, CFloatHandle factor) = 0;

    // For each of batchSize items laid one after another: result (firstHeight x secondWidth) = first (firstHeight x
    // firstWidth) x second (firstWidth x secondWidth), all row by row. resultBufferSize is the result's whole size.
    virtual void MultiplyMatrixByMatrix(int batchSize, CFloatHandle first, int firstHeight, int firstWidth,
        CFloatHandle second, int secondWidth, CFloatHandle result, int resultBufferSize) = 0;
    // result[r] = ln sum over j of exp(matrix[r][j]) for each row of a height x width matrix; resultSize is at least
    // the height. A row of -infinity alone gives -infinity.
    virtual void MatrixLogSumExpByRows(
        CFloatHandle matrix, int height, int width, CFloatHandle result, int resultSize) = 0;
};

// Owns a buffer of an engine. Its values are not set.
template<CFloatHandle (IMathEngine::*Alloc)(std::size_t), void (IMathEngine::*Free)(CFloatHandle) noexcept>
class CEngineBuffer {
public:
    CEngineBuffer(IMathEngine& engine, std::size_t size) : engine(engine), handle((engine.*Alloc)(size)), size(size) {}
    CEngineBuffer(const CEngineBuffer&) = delete;
    CEngineBuffer& operator=(const CEngineBuffer&) = delete;
    ~CEngineBuffer() { (engine.*Free)(handle); }

    CFloatHandle Handle() const { return handle; }
    std::size_t Size() const { return size; }

private:
    IMathEngine& engine;
    CFloatHandle handle;
    std::size_t size;
};

using CFloatBuffer = CEngineBuffer<&IMathEngine::HeapAlloc, &IMathEngine::HeapFree>;
using CFloatStackBuffer = CEngineBuffer<&IMathEngine::StackAlloc, &IMathEngine::StackFree>;

// Lives as long as the library.
BSL_EXPORT IMathEngine& GetDefaultCpuMathEngine();

// Turns an engine's failures into exceptions.
struct BSL_EXPORT IMathEngineExceptionHandler {
    virtual ~IMathEngineExceptionHandler();

    [[noreturn]] virtual void OnMemoryError() = 0;
};

// The library's own handler, which throws std::bad_alloc. It is installed at first.
BSL_EXPORT IMathEngineExceptionHandler* GetExceptionHandler();
// The handler is not owned; null installs the library's own.
BSL_EXPORT void SetMathEngineExceptionHandler(IMathEngineExceptionHandler* handler);

// The GPUs of the machine. This library has no GPU engine of its own, so it finds none.
struct BSL_EXPORT IGpuMathEngineManager {
    virtual ~IGpuMathEngineManager();

    virtual int GetMathEngineCount() const = 0;
    // Null when the engine cannot be created. A memory limit of 0 is no limit.
    virtual std::unique_ptr<IMathEngine> CreateMathEngine(int index, std::size_t memoryLimit, int flags) const = 0;
};

BSL_EXPORT std::unique_ptr<IGpuMathEngineManager> CreateGpuMathEngineManager();
// An engine on the first GPU; null when there is none.
BSL_EXPORT std::unique_ptr<IMathEngine> CreateGpuMathEngine(std::size_t memoryLimit, int flags);

} // namespace Lattix
