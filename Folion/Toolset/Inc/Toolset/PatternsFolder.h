#pragma once

#include <Folion/Objects/Foundation.h>

namespace Folion {

// The path of a file in the platform's shared folder "Folion.Patterns". The file need not exist.
CUnicodeString GetPatternsFilePath(const CUnicodeString& fileName);

} // namespace Folion
