#pragma once

#include <Basalt/UnicodeString.h>

#include <cstdint>
#include <span>

namespace Bsl {

// The text forms of values, the same under every locale. Other libraries add overloads for their own types.
BSL_EXPORT CUnicodeString UnicodeStr(int value);
BSL_EXPORT CUnicodeString UnicodeStr(std::int64_t value);
// The shortest text that reads back as exactly this number.
BSL_EXPORT CUnicodeString UnicodeStr(double value);
// "true" or "false".
BSL_EXPORT CUnicodeString UnicodeStr(bool value);
CUnicodeString UnicodeStr(const void*) = delete;

// Each reads the whole text, white space around it aside. When the text is not a value of the type, the result is
// false and the value stays as it was.
BSL_EXPORT bool Value(const CUnicodeString& text, int& value);
BSL_EXPORT bool Value(const CUnicodeString& text, char& value);
BSL_EXPORT bool Value(const CUnicodeString& text, unsigned char& value);
BSL_EXPORT bool Value(const CUnicodeString& text, double& value);
// "true" and "false" in any case, "1" and "0".
BSL_EXPORT bool Value(const CUnicodeString& text, bool& value);

// One row of an enumeration's text table.
struct CEnumName {
    int Value;
    const wchar_t* Name;
};

// The name of the first row with the value; an internal error when there is none.
BSL_EXPORT CUnicodeString EnumToText(std::span<const CEnumName> table, int value);

// Finds the first row with the name, without regard to case.
template<class Enum>
bool TextToEnum(std::span<const CEnumName> table, std::wstring_view text, Enum& value)
{
    for (const CEnumName& row : table) {
        if (EqualsNoCase(row.Name, text)) {
            value = static_cast<Enum>(row.Value);
            return true;
        }
    }
    return false;
}

// Truncates toward zero like a cast, but is defined for every number: it stops at the ends of int and NaN gives 0.
constexpr int SaturateToInt(double value)
{
    if (value >= INT_MAX) {
        return INT_MAX;
    }
    if (value > INT_MIN) {
        return static_cast<int>(value);
    }
    return value <= INT_MIN ? INT_MIN : 0;
}

// A size worked out in 64 bits; an internal error when it does not fit an int.
inline int CheckedInt(std::int64_t value, const char* source = __builtin_FILE(), int line = __builtin_LINE())
{
    Require(value >= INT_MIN && value <= INT_MAX, {source, line, "{} does not fit 32 bits"}, value);
    return static_cast<int>(value);
}

// a * b / c with a 64-bit product, rounded to the nearest integer with halves away from zero; -1 when c is 0 or the
// result does not fit an int.
constexpr int MulDiv(int a, int b, int c)
{
    if (c == 0) {
        return -1;
    }
    const std::int64_t product = std::int64_t{a} * b;
    std::int64_t result = product / c;
    const std::int64_t remainder = product % c;
    if (2 * (remainder < 0 ? -remainder : remainder) >= (c < 0 ? -std::int64_t{c} : c)) {
        result += (product < 0) == (c < 0) ? 1 : -1;
    }
    return result >= INT_MIN && result <= INT_MAX ? static_cast<int>(result) : -1;
}

} // namespace Bsl
