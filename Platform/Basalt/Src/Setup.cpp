/*
 * Reads a setting as text from the environment variable named after its section and name.
 */
#include <Basalt/Setup.h>

#include <cstdlib>

namespace Bsl {

std::string CSetupBase::VariableName() const
{
    std::string variable;
    // The section "Net" and the name "max-size2" give NET_MAX_SIZE2.
    for (const wchar_t character : std::wstring(section) + L'_' + name) {
        if (character >= L'a' && character <= L'z') {
            variable += static_cast<char>(character - L'a' + 'A');
        } else {
            const bool isKept = IsDigit(character) || (character >= L'A' && character <= L'Z');
            variable += isKept ? static_cast<char>(character) : '_';
        }
    }
    return variable;
}

std::optional<CUnicodeString> CSetupBase::readText() const
{
    const char* text = std::getenv(VariableName().c_str());
    // An unset variable gives no value, whereas an empty one gives an empty text.
    return text == nullptr ? std::nullopt : std::optional(FromUtf8(text));
}

} // namespace Bsl
