/*
 * Turns numbers, bools and enum values into text and back. The number overloads share two
 * templates built on to_chars and from_chars, so the locale has no influence and a double is
 * written in the shortest form that reads back as the same value.
 */
#include <Basalt/Conversions.h>

#include <charconv>

namespace Bsl {

namespace {

template<class Number>
CUnicodeString numberText(Number value)
{
    char digits[32];
    return FromUtf8({digits, std::to_chars(std::begin(digits), std::end(digits), value).ptr});
}

template<class Number>
bool parseNumber(std::wstring_view text, Number& value)
{
    text = Trimmed(text);
    // from_chars knows no plus sign, so one is removed. "+-5" keeps its plus and is therefore
    // refused.
    if (text.starts_with(L'+') && !text.starts_with(L"+-")) {
        text.remove_prefix(1);
    }
    const std::string digits = ToUtf8(text);
    const char* end = digits.data() + digits.size();
    Number parsed{};
    const std::from_chars_result result = std::from_chars(digits.data(), end, parsed);
    // Trailing characters, an empty text and a number out of range all fail, and value then keeps
    // what it had.
    if (result.ec != std::errc() || result.ptr != end) {
        return false;
    }
    value = parsed;
    return true;
}

} // namespace

CUnicodeString UnicodeStr(int value)
{
    return numberText(value);
}

CUnicodeString UnicodeStr(std::int64_t value)
{
    return numberText(value);
}

CUnicodeString UnicodeStr(double value)
{
    return numberText(value);
}

CUnicodeString UnicodeStr(bool value)
{
    return value ? L"true" : L"false";
}

bool Value(const CUnicodeString& text, int& value)
{
    return parseNumber(text, value);
}

bool Value(const CUnicodeString& text, char& value)
{
    // Reads a number, not a character: "65" gives the char 65, and "A" fails.
    return parseNumber(text, value);
}

bool Value(const CUnicodeString& text, unsigned char& value)
{
    return parseNumber(text, value);
}

bool Value(const CUnicodeString& text, double& value)
{
    return parseNumber(text, value);
}

bool Value(const CUnicodeString& text, bool& value)
{
    static constexpr CEnumName names[] = {{1, L"true"}, {0, L"false"}, {1, L"1"}, {0, L"0"}};
    return TextToEnum(names, Trimmed(text), value);
}

CUnicodeString EnumToText(std::span<const CEnumName> table, int value)
{
    // The first row with the value wins, so a table can list further spellings for reading below
    // the one to be written.
    const auto row = std::ranges::find(table, value, &CEnumName::Value);
    Require(row != table.end(), {"EnumTables", 84, "the value {} has no name"}, value);
    return row->Name;
}

} // namespace Bsl
