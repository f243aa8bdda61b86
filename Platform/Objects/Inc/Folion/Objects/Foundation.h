#pragma once

#include <Basalt/Basalt.h>

namespace Folion {

// The platform's modules use the foundation library's names as their own.
using namespace Bsl;

} // namespace Folion
