#pragma once

namespace Folion {

// Destroys the async processor, if there is one. Does nothing in one of its own tasks, which it would have to wait for.
void ReleaseAsyncProcessor() noexcept;

} // namespace Folion
