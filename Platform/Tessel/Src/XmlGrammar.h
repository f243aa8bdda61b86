/*
 * Compile-time predicates for characters, names and text, shared by the reading and the writing
 * side so that both accept the same set.
 */
#pragma once

#include <algorithm>
#include <string_view>

// The characters that XML 1.0 allows, which pugixml checks neither when it reads nor when it writes.
namespace Tessel {

constexpr bool IsXmlCharacter(wchar_t c)
{
    // Surrogate halves lie between the ranges and are refused, so a character above 0xFFFF passes
    // only as a single wchar_t.
    return c == L'\t' || c == L'\n' || c == L'\r' || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
        || (c >= 0x10000 && c <= 0x10FFFF);
}

constexpr bool IsNameStart(wchar_t c)
{
    // The gaps are deliberate: 0xD7 and 0xF7, the multiplication and division signs, start no
    // name.
    constexpr std::pair<wchar_t, wchar_t> ranges[] = {{L'a', L'z'}, {L'A', L'Z'}, {L'_', L'_'}, {L':', L':'},
        {0xC0, 0xD6}, {0xD8, 0xF6}, {0xF8, 0x2FF}, {0x370, 0x37D}, {0x37F, 0x1FFF}, {0x200C, 0x200D}, {0x2070, 0x218F},
        {0x2C00, 0x2FEF}, {0x3001, 0xD7FF}, {0xF900, 0xFDCF}, {0xFDF0, 0xFFFD}, {0x10000, 0xEFFFF}};
    return std::ranges::any_of(ranges, [c](auto range) { return c >= range.first && c <= range.second; });
}

constexpr bool IsNameCharacter(wchar_t c)
{
    return IsNameStart(c) || (c >= L'0' && c <= L'9') || c == L'-' || c == L'.' || c == 0xB7
        || (c >= 0x300 && c <= 0x36F) || c == 0x203F || c == 0x2040;
}

constexpr bool IsXmlName(std::wstring_view name)
{
    // The test for emptiness must come first, since front needs a character. Thus a2 is a name,
    // but 2a is not.
    return !name.empty() && IsNameStart(name.front()) && std::ranges::all_of(name, IsNameCharacter);
}

constexpr bool IsXmlText(std::wstring_view text)
{
    return std::ranges::all_of(text, IsXmlCharacter);
}

} // namespace Tessel
