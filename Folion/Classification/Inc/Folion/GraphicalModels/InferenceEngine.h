#pragma once

#include <Corbel/SelfRegister.h>
#include <Folion/GraphicalModels/Factor.h>

#include <memory>

namespace Folion {

// Answers marginals of a distribution given as the product of table factors. Variables are the ids of the factors'
// domains, states their indices. Every piece of evidence is a weight per state of one variable that multiplies the
// distribution: hard evidence for s weighs s by 1 and the rest by 0, a finding weighs the states that it rules out by
// 0 and the rest by 1, soft evidence is the caller's weights, shared. A later piece for a variable replaces the
// earlier one. Evidence that leaves no mass is kept as stored models have always met it: the enumerating engine then
// gives uniform marginals, and the junction tree makes uniform whichever potential or belief lost all its mass and goes
// on from there, so that its marginals may then differ from the enumerating engine's.
//
// An engine keeps a reference to the caller's factors, which must outlive it unchanged. It belongs to one thread.
// An unknown variable, a state out of range, a finding that rules out every state and weights of the wrong length
// are internal errors.
struct BSL_EXPORT IInferenceEngine {
    virtual ~IInferenceEngine();

    virtual void AddHardEvidence(int id, int state) = 0;
    virtual void AddFinding(int id, const CDynamicBitSet& ruledOutStates) = 0;
    virtual void AddSoftEvidence(int id, const CFloatVector& weights) = 0;
    // A factor over the variable alone whose values sum to 1. It owns its values and may outlive the engine.
    virtual CFactor GetMarginal(int id) = 0;
};

// Exported here already, or the list head that callers read would stay hidden in the module.
class BSL_EXPORT CInferenceEngineInfo;

} // namespace Folion

extern template class Corbel::CSelfRegisterListNode<Folion::CInferenceEngineInfo>;

namespace Folion {

using TCreateInferenceEngine = std::unique_ptr<IInferenceEngine> (*)(const CArray<CFactor>& factors);

// A registered engine, a static object beside it; the list runs from the newest to the oldest. The module registers
// "JunctionTreeInferenceEngine" and "EnumeratingInferenceEngineName".
class BSL_EXPORT CInferenceEngineInfo : public Corbel::CSelfRegisterListNode<CInferenceEngineInfo> {
public:
    CInferenceEngineInfo(const CUnicodeString& name, TCreateInferenceEngine create) : name(name), create(create) {}

    const CUnicodeString& GetName() const { return name; }

    // The engine of exactly that name, case included, over the factors. An unknown name is an internal error.
    static std::unique_ptr<IInferenceEngine> CreateEngine(const CUnicodeString& name, const CArray<CFactor>& factors);

private:
    CUnicodeString name;
    TCreateInferenceEngine create;
};

} // namespace Folion
