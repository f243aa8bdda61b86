/*
 * Fills each "{}" of a pattern with the next argument in a single pass, so braces inside an
 * argument are not filled in turn.
 */
#include <Basalt/Conversions.h>
#include <Basalt/Format.h>

namespace Bsl {

namespace {

// A damaged file may offer a name of any length.
constexpr std::size_t MaxArgumentLength = 1000;

struct CArgumentText {
    std::string operator()(long long value) const { return std::to_string(value); }
    // std::to_string would write 0.1 as "0.100000"; UnicodeStr gives "0.1".
    std::string operator()(double value) const { return ToUtf8(UnicodeStr(value)); }
    std::string operator()(std::string_view text) const { return std::string(text); }
    std::string operator()(std::wstring_view text) const
    {
        return ToUtf8(text.substr(0, MaxArgumentLength)) + (text.size() > MaxArgumentLength ? "..." : "");
    }
};

} // namespace

std::string Format(std::string_view pattern, CFormatArguments arguments)
{
    const CMemoryManagerSwitcher defaultAllocation(nullptr);
    std::string text;
    for (const CFormatArgument& argument : arguments) {
        const std::size_t gap = pattern.find("{}");
        // Surplus arguments are dropped, and surplus gaps stay: "{} of {}" with just 3 gives "3 of
        // {}".
        if (gap == std::string_view::npos) {
            break;
        }
        text += pattern.substr(0, gap);
        text += std::visit(CArgumentText(), argument.Value);
        pattern.remove_prefix(gap + 2);
    }
    return text += pattern;
}

} // namespace Bsl
