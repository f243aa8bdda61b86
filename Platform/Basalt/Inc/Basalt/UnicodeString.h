#pragma once

#include <Basalt/Array.h>

#include <compare>
#include <string>
#include <string_view>

namespace Bsl {

// A wide string from the current memory manager, ordered by code point. Nothing about it depends on the locale.
// Any number of threads may read a string that no thread changes.
class BSL_EXPORT CUnicodeString {
public:
    CUnicodeString() = default;
    CUnicodeString(const wchar_t* text);
    CUnicodeString(std::wstring_view text) : chars(text) {}
    CUnicodeString(const std::wstring& text) : chars(text.data(), text.size()) {}

    int Length() const { return static_cast<int>(chars.size()); }
    bool IsEmpty() const { return chars.empty(); }
    // Ends with a zero.
    const wchar_t* Ptr() const { return chars.c_str(); }
    std::wstring_view View() const { return chars; }
    operator std::wstring_view() const { return chars; }
    const wchar_t* begin() const { return chars.data(); }
    const wchar_t* end() const { return chars.data() + chars.size(); }
    wchar_t operator[](int index) const
    {
        RequireIndex(index, Length());
        return chars[index];
    }

    // The first occurrence at or after the position, or NotFound.
    int Find(std::wstring_view text, int from = 0) const;
    // The characters from the position on; fewer than count when the string ends sooner.
    CUnicodeString Mid(int from, int count = INT_MAX) const;
    // Removes white space from both ends.
    CUnicodeString& Trim();
    // The text with "%0", "%1" and so on replaced by the parameters.
    CUnicodeString SubstParam(std::initializer_list<std::wstring_view> params) const;
    int HashKey() const;

    CUnicodeString& operator+=(std::wstring_view text)
    {
        chars += text;
        return *this;
    }
    CUnicodeString& operator+=(wchar_t character)
    {
        chars += character;
        return *this;
    }

    friend CUnicodeString operator+(CUnicodeString left, std::wstring_view right) { return std::move(left += right); }
    friend bool operator==(const CUnicodeString& left, const CUnicodeString& right) = default;
    friend bool operator==(const CUnicodeString& left, const wchar_t* right) { return left.View() == right; }
    friend std::strong_ordering operator<=>(const CUnicodeString& left, const CUnicodeString& right)
    {
        return left.chars <=> right.chars;
    }

private:
    std::basic_string<wchar_t, std::char_traits<wchar_t>, CAllocator<wchar_t>> chars;
};

BSL_EXPORT bool IsSpace(wchar_t character);
BSL_EXPORT bool IsLetter(wchar_t character);
constexpr bool IsDigit(wchar_t character)
{
    return character >= L'0' && character <= L'9';
}

BSL_EXPORT bool EqualsNoCase(std::wstring_view left, std::wstring_view right);
BSL_EXPORT std::wstring_view Trimmed(std::wstring_view text);
// The non-empty pieces between any of the separating characters, as views of the text.
BSL_EXPORT CArray<std::wstring_view> SplitAtAny(std::wstring_view text, std::wstring_view separators);

// A byte that is not part of a UTF-8 sequence becomes one of U+DC80 to U+DCFF, and that byte again in ToUtf8,
// so that every file name survives the round trip.
BSL_EXPORT CUnicodeString FromUtf8(std::string_view bytes);
BSL_EXPORT std::string ToUtf8(std::wstring_view text);
// True when the text holds nothing but Unicode scalar values.
BSL_EXPORT bool IsUnicode(std::wstring_view text);

} // namespace Bsl

template<>
struct std::hash<Bsl::CUnicodeString> {
    std::size_t operator()(const Bsl::CUnicodeString& text) const { return std::hash<std::wstring_view>()(text); }
};
