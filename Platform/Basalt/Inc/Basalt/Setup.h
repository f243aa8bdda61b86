#pragma once

#include <Basalt/Conversions.h>

#include <mutex>
#include <optional>

namespace Bsl {

// One value of the setup store, which is the process's environment. The variable is named by the section and the
// name in capitals, with "_" between them and for every character that is not an ASCII letter or digit.
class BSL_EXPORT CSetupBase {
public:
    constexpr CSetupBase(const wchar_t* section, const wchar_t* name) : section(section), name(name) {}

    std::string VariableName() const;

protected:
    std::optional<CUnicodeString> readText() const;

private:
    const wchar_t* section;
    const wchar_t* name;
};

// A setting that is read on its first use, by any thread, and then kept. A missing or unreadable value is T{}.
template<class T>
class CCacheSetup : public CSetupBase {
public:
    using CSetupBase::CSetupBase;

    T Get() const
    {
        const std::lock_guard lock(mutex);
        if (!cache) {
            T value{};
            const std::optional<CUnicodeString> text = readText();
            cache = text && Value(*text, value) ? value : T{};
        }
        return *cache;
    }

private:
    mutable std::mutex mutex;
    mutable std::optional<T> cache;
};

} // namespace Bsl
