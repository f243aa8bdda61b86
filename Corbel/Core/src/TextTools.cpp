/*
 * Splits by views of the text and hands over the result only at the end, so a failed check leaves
 * the caller's array unchanged.
 */
#include <Corbel/TextTools.h>

namespace Corbel {

using namespace Bsl;

void SplitString(const wchar_t* text, const wchar_t* separator, CArray<CUnicodeString>& pieces)
{
    Require(text != nullptr && separator != nullptr, "the text or the separator is null");
    const std::wstring_view whole = text;
    const std::wstring_view mark = separator;
    // An empty separator would match at every start and never move it on.
    Require(!mark.empty(), "the separator is empty");

    CArray<CUnicodeString> found;
    for (std::size_t start = 0; start <= whole.size();) {
        const std::wstring_view piece = whole.substr(start, whole.find(mark, start) - start);
        if (const std::wstring_view trimmed = Trimmed(piece); !trimmed.empty()) {
            found.Add(trimmed);
        }
        start += piece.size() + mark.size();
    }
    pieces = std::move(found);
}

} // namespace Corbel
