#include "InstructionSets.h"

#include <atomic>

namespace Folion {

namespace {

// The widest set that the vector code may choose; a wider one is left out even where the processor has it.
std::atomic<TInstructionSet> widestAllowed = TInstructionSet::Avx512;

bool processorHas(TInstructionSet set)
{
    __builtin_cpu_init();
    switch (set) {
        case TInstructionSet::Avx512:
            return __builtin_cpu_supports("avx512f");
        case TInstructionSet::Avx2:
            return __builtin_cpu_supports("avx2");
        case TInstructionSet::Baseline:
            return true;
    }
    return false;
}

} // namespace

bool CanUseInstructionSet(TInstructionSet set)
{
    // The sets are in order, widest first.
    return set >= widestAllowed.load(std::memory_order_relaxed) && processorHas(set);
}

std::vector<TInstructionSet> RunnableInstructionSets()
{
    std::vector<TInstructionSet> sets;
    for (const TInstructionSet set : {TInstructionSet::Avx512, TInstructionSet::Avx2, TInstructionSet::Baseline}) {
        if (processorHas(set)) {
            sets.push_back(set);
        }
    }
    return sets;
}

const char* InstructionSetName(TInstructionSet set)
{
    switch (set) {
        case TInstructionSet::Avx512:
            return "AVX512";
        case TInstructionSet::Avx2:
            return "AVX2";
        case TInstructionSet::Baseline:
            return "SSE2";
    }
    return "unknown";
}

CInstructionSetLimit::CInstructionSetLimit(TInstructionSet widest) :
    previous(widestAllowed.exchange(widest, std::memory_order_relaxed))
{}

CInstructionSetLimit::~CInstructionSetLimit()
{
    widestAllowed.store(previous, std::memory_order_relaxed);
}

} // namespace Folion
