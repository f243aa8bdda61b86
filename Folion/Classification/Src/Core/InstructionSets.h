#pragma once

#include <vector>

namespace Folion {

// The instruction sets that the module's vector code is built for, widest first. Every processor of the platform has
// the baseline, SSE2; the code for a wider set is chosen where the processor has it, when the object that runs it is
// made, and gives the same bits as the baseline's.
enum class TInstructionSet { Avx512, Avx2, Baseline };

// Whether vector code may use the set: the processor has it, and no test holds the choice to a narrower one.
bool CanUseInstructionSet(TInstructionSet set);

// The sets that this processor has, widest first, and their names: tests run the vector code with each.
std::vector<TInstructionSet> RunnableInstructionSets();
const char* InstructionSetName(TInstructionSet set);

// While it lives, the vector code made is that of the given set or a narrower one, as on a processor without the
// wider sets. For tests, on one thread.
class CInstructionSetLimit {
public:
    explicit CInstructionSetLimit(TInstructionSet widest);
    CInstructionSetLimit(const CInstructionSetLimit&) = delete;
    CInstructionSetLimit& operator=(const CInstructionSetLimit&) = delete;
    ~CInstructionSetLimit();

private:
    TInstructionSet previous;
};

} // namespace Folion
