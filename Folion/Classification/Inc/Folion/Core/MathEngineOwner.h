#pragma once

#include <Lattix/MathEngine.h>

namespace Folion {

// The process-wide choice of the math engine that the module's networks run on, and the owner of the GPU engine.
class BSL_EXPORT CMathEngineOwner {
public:
    CMathEngineOwner() = delete;

    // Selects the CPU, or a GPU by index; -1 leaves the choice of GPU to the library. A change destroys the present
    // GPU engine, so no model that was built on it may be alive.
    static void SetUseCudaEngine(bool useCuda, int deviceIndex = -1);
    // Any thread may ask. The GPU engine is created at the first request; when there is no such GPU, that is an
    // internal error.
    static Lattix::IMathEngine& GetMathEngine();
};

} // namespace Folion
