#pragma once

#include <Basalt/Export.h>

#include <concepts>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

namespace Bsl {

template<class T>
concept IntegerOrEnum = std::is_integral_v<T> || std::is_enum_v<T>;

// A number or a text on its way into a diagnostic. Texts are referred to, not copied.
struct CFormatArgument {
    template<IntegerOrEnum T>
    CFormatArgument(T value) : Value(static_cast<long long>(value))
    {}
    CFormatArgument(double value) : Value(value) {}
    template<std::convertible_to<std::string_view> T>
    CFormatArgument(const T& text) : Value(std::string_view(text))
    {}
    template<std::convertible_to<std::wstring_view> T>
    CFormatArgument(const T& text) : Value(std::wstring_view(text))
    {}

    std::variant<long long, double, std::string_view, std::wstring_view> Value;
};

using CFormatArguments = std::initializer_list<CFormatArgument>;

// The pattern, in UTF-8, with each "{}" replaced by the next argument.
BSL_EXPORT std::string Format(std::string_view pattern, CFormatArguments arguments);

} // namespace Bsl
