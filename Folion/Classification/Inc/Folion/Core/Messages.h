#pragma once

#include <Folion/Objects/Foundation.h>

namespace Folion {

// A model's XML lacks an element or an attribute, or holds one that is malformed.
inline constexpr CError ERR_FN__CLASSIFICATION_XML_ERROR{L"ERR_FN__CLASSIFICATION_XML_ERROR"};

} // namespace Folion

// The module's message table, as the foundation library's message system reads it.
extern "C" {
BSL_EXPORT int NumberOfMessages();
// Null for an index outside the table.
BSL_EXPORT const wchar_t* GetMessageName(int index);
// 0 for an unknown name.
BSL_EXPORT int GetResourceID(const wchar_t* messageName);
BSL_EXPORT int GetMessageSystemVersion();
}
