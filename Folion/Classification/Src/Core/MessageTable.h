#pragma once

namespace Folion {

// The module's string table. Null for an unknown id.
const wchar_t* LoadMessageText(int resourceId);

} // namespace Folion
