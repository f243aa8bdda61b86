#pragma once

#include "ModelXml.h"

#include <optional>

// A model's structure is checked in one function, findFault, whose verdict each way in turns into its own error.
namespace Folion {

// What is wrong with a model, naming the field and its value; nothing when the model is valid.
using CFault = std::optional<std::string>;

// For a constructor: an internal error.
inline void RequireValid(const CFault& fault, const char* source = __builtin_FILE(), int line = __builtin_LINE())
{
    if (fault) {
        ThrowInternalError({source, line, "{}"}, {*fault});
    }
}

// ERR_BAD_ARCHIVE. A store is checked too: a file that could not be read again must not replace one that can.
inline void CheckValid(const CArchive& archive, const CFault& fault)
{
    if (fault) {
        archive.Fail(ERR_BAD_ARCHIVE, "{}", {*fault});
    }
}

// The module's XML error.
inline void CheckValidXml(const CFault& fault)
{
    if (fault) {
        CheckXml(false, "{}", *fault);
    }
}

} // namespace Folion
