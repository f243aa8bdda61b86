/*
 * Converts between UTF-8 and wide text with one code point per character, in such a way that any
 * bytes survive the way there and back. A byte that is not part of valid UTF-8 becomes a code from
 * 0xDC80 to 0xDCFF, which encode turns into the same byte again.
 */
#include <Basalt/FastArray.h>
#include <Basalt/UnicodeString.h>

namespace Bsl {

namespace {

constexpr char32_t EscapedBytes = 0xDC00;
constexpr char32_t ReplacementCharacter = 0xFFFD;
// By the number of continuation bytes.
constexpr char32_t SmallestCode[] = {0, 0x80, 0x800, 0x10000};
constexpr unsigned char LeadMark[] = {0, 0xC0, 0xE0, 0xF0};

constexpr bool isScalarValue(char32_t code)
{
    return code < 0xD800 || (code >= 0xE000 && code <= 0x10FFFF);
}

// Takes one character from the front of the bytes.
char32_t decode(std::string_view& bytes)
{
    const auto lead = static_cast<unsigned char>(bytes.front());
    bytes.remove_prefix(1);
    if (lead < 0x80) {
        return lead;
    }
    const std::size_t tail = lead >= LeadMark[3] ? 3 : lead >= LeadMark[2] ? 2 : 1;
    bool isValid = lead >= LeadMark[1] && bytes.size() >= tail;
    // For E2 82 AC the tail is 2 and the code goes from 2 to 0x82 to 0x20AC.
    char32_t code = lead - LeadMark[tail];
    for (std::size_t i = 0; isValid && i < tail; ++i) {
        isValid = (bytes[i] & 0xC0) == 0x80;
        code = code << 6 | (bytes[i] & 0x3F);
    }
    // Refuses overlong forms too: C0 80 gives 0, below the 0x80 that two bytes must reach. Only
    // the lead byte is consumed then, so a valid character right after it is still read.
    if (!isValid || code < SmallestCode[tail] || !isScalarValue(code)) {
        return EscapedBytes + lead;
    }
    bytes.remove_prefix(tail);
    return code;
}

void encode(char32_t code, std::string& bytes)
{
    if (code < 0x80 || (code >= EscapedBytes + 0x80 && code <= EscapedBytes + 0xFF)) {
        bytes += static_cast<char>(code & 0xFF);
        return;
    }
    if (!isScalarValue(code)) {
        // Surrogates other than the escaped bytes have no UTF-8 form.
        code = ReplacementCharacter;
    }
    int tail = code >= SmallestCode[3] ? 3 : code >= SmallestCode[2] ? 2 : 1;
    // 0x20AC has a tail of 2: the lead is 0xE0 | 2 = E2, then the shifts by 6 and 0 give 82 and
    // AC.
    bytes += static_cast<char>(LeadMark[tail] | code >> 6 * tail);
    while (tail-- > 0) {
        bytes += static_cast<char>(0x80 | (code >> 6 * tail & 0x3F));
    }
}

} // namespace

CUnicodeString FromUtf8(std::string_view bytes)
{
    CFastArray<wchar_t, 128> text;
    while (!bytes.empty()) {
        text.Add(static_cast<wchar_t>(decode(bytes)));
    }
    return std::wstring_view(text.begin(), text.end());
}

std::string ToUtf8(std::wstring_view text)
{
    std::string bytes;
    bytes.reserve(text.size());
    for (const wchar_t character : text) {
        encode(static_cast<char32_t>(character), bytes);
    }
    return bytes;
}

bool IsUnicode(std::wstring_view text)
{
    // False for text that holds escaped bytes, since their codes are surrogates.
    return std::ranges::all_of(text, isScalarValue);
}

} // namespace Bsl
