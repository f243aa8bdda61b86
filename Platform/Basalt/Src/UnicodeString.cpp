#include <Basalt/UnicodeString.h>

#include <clocale>
#include <cstdint>
#include <cwctype>

namespace Bsl {

namespace {

constexpr bool isAscii(wchar_t character)
{
    return character >= 0 && character < 0x80;
}

// The C library's Unicode tables, whatever locale the host has chosen. Null when the system has none.
locale_t unicodeTables()
{
    static const std::unique_ptr<std::remove_pointer_t<locale_t>, void (*)(locale_t)> tables(
        newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr), freelocale);
    return tables.get();
}

// Static objects go in the reverse order of their making, so tables made at their first use would go before every
// object made earlier, whose destructor may still compare names: a static object of the program, or the stopping of
// the threads that run a module's tasks. Made while this library loads, they outlive all that uses the library,
// and an initializer of this library that runs before this line still finds them.
[[maybe_unused]] const locale_t tablesAtLoad = unicodeTables();

wchar_t foldCase(wchar_t character)
{
    if (isAscii(character)) {
        return character >= L'A' && character <= L'Z' ? character - L'A' + L'a' : character;
    }
    // Through the capital, so that both forms of the small sigma meet.
    const locale_t tables = unicodeTables();
    return tables == nullptr ? character : static_cast<wchar_t>(towlower_l(towupper_l(character, tables), tables));
}

} // namespace

CUnicodeString::CUnicodeString(const wchar_t* text)
{
    Require(text != nullptr, "the text is null");
    chars = text;
}

int CUnicodeString::Find(std::wstring_view text, int from) const
{
    const std::size_t position = View().find(text, from);
    return position == std::wstring_view::npos ? NotFound : static_cast<int>(position);
}

CUnicodeString CUnicodeString::Mid(int from, int count) const
{
    Require(from >= 0 && from <= Length() && count >= 0, "no {} characters at {} of {}", count, from, Length());
    return View().substr(from, count);
}

CUnicodeString& CUnicodeString::Trim()
{
    return *this = Trimmed(*this);
}

CUnicodeString CUnicodeString::SubstParam(std::initializer_list<std::wstring_view> params) const
{
    CUnicodeString result;
    for (std::size_t i = 0; i < chars.size(); ++i) {
        const wchar_t next = chars[i + 1];
        if (chars[i] == L'%' && IsDigit(next) && static_cast<std::size_t>(next - L'0') < params.size()) {
            result += params.begin()[next - L'0'];
            ++i;
        } else {
            result += chars[i];
        }
    }
    return result;
}

int CUnicodeString::HashKey() const
{
    std::uint32_t hash = 2166136261u; // FNV-1a
    for (const wchar_t character : chars) {
        hash = (hash ^ static_cast<std::uint32_t>(character)) * 16777619u;
    }
    return static_cast<int>(hash);
}

bool IsSpace(wchar_t character)
{
    if (isAscii(character)) {
        return character == L' ' || (character >= L'\t' && character <= L'\r');
    }
    return unicodeTables() != nullptr && iswspace_l(character, unicodeTables()) != 0;
}

bool IsLetter(wchar_t character)
{
    if (isAscii(character)) {
        return foldCase(character) >= L'a' && foldCase(character) <= L'z';
    }
    return unicodeTables() != nullptr && iswalpha_l(character, unicodeTables()) != 0;
}

bool EqualsNoCase(std::wstring_view left, std::wstring_view right)
{
    return std::ranges::equal(left, right, [](wchar_t a, wchar_t b) { return a == b || foldCase(a) == foldCase(b); });
}

std::wstring_view Trimmed(std::wstring_view text)
{
    while (!text.empty() && IsSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

CArray<std::wstring_view> SplitAtAny(std::wstring_view text, std::wstring_view separators)
{
    CArray<std::wstring_view> pieces;
    for (std::size_t start = 0; (start = text.find_first_not_of(separators, start)) != std::wstring_view::npos;) {
        pieces.Add(text.substr(start, text.find_first_of(separators, start) - start));
        start += pieces.Last().size();
    }
    return pieces;
}

} // namespace Bsl
