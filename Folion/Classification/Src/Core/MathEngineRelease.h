#pragma once

namespace Folion {

// The engine owner's part in releasing; neither creates an engine.

// Frees the calling thread's scratch memory in the selected engine, if that exists.
void CleanUpMathEngine() noexcept;
// The selection stays, so the next request creates a new GPU engine.
void DestroyGpuMathEngine() noexcept;

} // namespace Folion
