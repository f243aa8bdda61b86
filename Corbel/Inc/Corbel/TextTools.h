#pragma once

#include <Basalt/UnicodeString.h>

namespace Corbel {

// Cuts the text at every occurrence of the whole separator. The pieces are trimmed, and empty ones dropped.
void SplitString(const wchar_t* text, const wchar_t* separator, Bsl::CArray<Bsl::CUnicodeString>& pieces);

} // namespace Corbel
