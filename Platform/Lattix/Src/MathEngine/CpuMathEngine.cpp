#include "CpuMathEngine.h"

#include <algorithm>
#include <functional>

namespace Lattix {

namespace {

// Not a function's static: it must outlive the static objects of every module that uses it.
CCpuMathEngine defaultEngine;

template<class Operation>
void combine(CFloatHandle first, CFloatHandle second, CFloatHandle result, int count, Operation operation)
{
    std::transform(first.Address(), first.Address() + count, second.Address(), result.Address(), operation);
}

} // namespace

IMathEngine::~IMathEngine() = default;

IMathEngine& GetDefaultCpuMathEngine()
{
    return defaultEngine;
}

void CCpuMathEngine::GetMathEngineInfo(CMathEngineInfo& info) const
{
    info.Type = TMathEngineType::Cpu;
}

void CCpuMathEngine::VectorFill(CFloatHandle result, float value, int count)
{
    std::fill_n(result.Address(), count, value);
}

void CCpuMathEngine::VectorAdd(CFloatHandle first, CFloatHandle second, CFloatHandle result, int count)
{
    combine(first, second, result, count, std::plus());
}

void CCpuMathEngine::VectorSub(CFloatHandle first, CFloatHandle second, CFloatHandle result, int count)
{
    combine(first, second, result, count, std::minus());
}

void CCpuMathEngine::VectorMultiply(CFloatHandle first, CFloatHandle result, int count, CFloatHandle factor)
{
    std::transform(
        first.Address(), first.Address() + count, result.Address(), [k = *factor.Address()](float a) { return a * k; });
}

void CCpuMathEngine::VectorMultiplyAndAdd(
    CFloatHandle first, CFloatHandle second, CFloatHandle result, int count, CFloatHandle factor)
{
    combine(first, second, result, count, [k = *factor.Address()](float a, float b) { return a + k * b; });
}

} // namespace Lattix
