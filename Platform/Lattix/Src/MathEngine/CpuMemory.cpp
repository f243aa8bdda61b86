#include "CpuMathEngine.h"

#include <Basalt/ThreadLocal.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <vector>

namespace Lattix {

namespace {

constexpr std::align_val_t BufferAlignment{CCpuMathEngine::Alignment};

struct CThrowingHandler : IMathEngineExceptionHandler {
    [[noreturn]] void OnMemoryError() override { throw std::bad_alloc(); }
} ownHandler;

std::atomic<IMathEngineExceptionHandler*> exceptionHandler = &ownHandler;

struct CAlignedDeleter {
    void operator()(float* buffer) const noexcept { ::operator delete(buffer, BufferAlignment); }
};

float* allocateAligned(std::size_t count)
{
    const bool isPossible = count <= PTRDIFF_MAX / sizeof(float);
    void* buffer = isPossible ? ::operator new(count * sizeof(float), BufferAlignment, std::nothrow) : nullptr;
    if (buffer == nullptr) {
        exceptionHandler.load()->OnMemoryError();
    }
    return static_cast<float*>(buffer);
}

// One thread's scratch memory. Each level of the stack keeps its largest buffer, so repeated work allocates nothing.
class CScratchStack {
public:
    float* Push(std::size_t count)
    {
        if (depth == levels.size()) {
            levels.emplace_back();
        }
        CLevel& level = levels[depth];
        if (level.Buffer == nullptr || level.Capacity < count) {
            level.Buffer.reset();
            level.Buffer.reset(allocateAligned(count));
            level.Capacity = count;
        }
        ++depth;
        return level.Buffer.get();
    }
    void Pop() noexcept { --depth; }
    void FreeUnused() noexcept { levels.erase(levels.begin() + static_cast<std::ptrdiff_t>(depth), levels.end()); }

private:
    struct CLevel {
        std::unique_ptr<float, CAlignedDeleter> Buffer;
        std::size_t Capacity = 0;
    };

    std::vector<CLevel> levels;
    std::size_t depth = 0;
};

Bsl::CThreadLocal<CScratchStack> scratch;

} // namespace

IMathEngineExceptionHandler::~IMathEngineExceptionHandler() = default;

IMathEngineExceptionHandler* GetExceptionHandler()
{
    return &ownHandler;
}

void SetMathEngineExceptionHandler(IMathEngineExceptionHandler* handler)
{
    exceptionHandler = handler != nullptr ? handler : &ownHandler;
}

void CCpuMathEngine::CleanUp() noexcept
{
    if (CScratchStack* stack = scratch.Get()) {
        stack->FreeUnused();
    }
}

CFloatHandle CCpuMathEngine::HeapAlloc(std::size_t count)
{
    return CFloatHandle(allocateAligned(count));
}

void CCpuMathEngine::HeapFree(CFloatHandle buffer) noexcept
{
    CAlignedDeleter()(buffer.Address());
}

CFloatHandle CCpuMathEngine::StackAlloc(std::size_t count)
{
    return CFloatHandle(scratch.GetOrCreate().Push(count));
}

void CCpuMathEngine::StackFree(CFloatHandle) noexcept
{
    scratch.Get()->Pop();
}

void CCpuMathEngine::CopyFromHost(CFloatHandle target, std::span<const float> source)
{
    std::ranges::copy(source, target.Address());
}

void CCpuMathEngine::CopyToHost(std::span<float> target, CFloatHandle source)
{
    std::copy_n(source.Address(), target.size(), target.data());
}

} // namespace Lattix
