#pragma once

namespace Folion {

// The switch "Final.IsSseProhibited", which keeps the module's own network to scalar code. Read once.
bool IsSseProhibited();

} // namespace Folion
