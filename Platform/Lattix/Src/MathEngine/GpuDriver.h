#pragma once

#include <Lattix/MathEngine.h>

namespace Lattix {

using TGpuDriver = std::unique_ptr<IGpuMathEngineManager> (*)();

// The seam where GPUs would come from, and where tests put a fake. Null restores the driver that finds none.
BSL_EXPORT void SetGpuDriver(TGpuDriver driver);

} // namespace Lattix
