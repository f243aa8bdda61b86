#pragma once

#include <Basalt/Format.h>

#include <array>
#include <exception>
#include <utility>
#include <vector>

namespace Bsl {

// The base of every error that the platform and its modules throw. Thrown by value, in release builds too.
// An error owns its texts and takes nothing from a memory manager, so it may outlive the module that raised it.
class BSL_EXPORT CException : public std::exception {
public:
    const char* what() const noexcept override;

    // Tells where the error was met. Called on the way out, so the innermost place comes first.
    void AddContext(std::string place);

protected:
    explicit CException(std::string summary);

private:
    std::string summary;
    std::vector<std::string> places;
    bool arePlacesOmitted = false;
    std::string text;
};

// A broken invariant or a caller's breach of contract.
class BSL_EXPORT CInternalError : public CException {
public:
    CInternalError(std::string_view source, int line, std::string_view reason);

    // The source file of the check, without folder and extension.
    const std::string& Source() const { return source; }
    int Line() const { return line; }

private:
    std::string source;
    int line;
};

// A named message. Its text comes from the message table of whichever resource module knows the name.
class BSL_EXPORT CMessage {
public:
    constexpr explicit CMessage(const wchar_t* name) : name(name) {}

    const wchar_t* Name() const { return name; }
    // The name itself when no module has a text for it.
    std::wstring Text() const;

private:
    const wchar_t* name;
};

// A message that check errors are raised with.
class BSL_EXPORT CError : public CMessage {
public:
    using CMessage::CMessage;
};

inline constexpr CError ERR_BAD_ARCHIVE{L"ERR_BAD_ARCHIVE"};
inline constexpr CError ERR_BAD_ARCHIVE_VERSION{L"ERR_BAD_ARCHIVE_VERSION"};

// Damaged input. The message and its three texts are for programs to rely on; what() adds the reason and the place.
class BSL_EXPORT CCheckError : public CException {
public:
    using CParams = std::array<std::wstring, 3>;

    CCheckError(const CError& error, CParams params, std::string_view reason);

    bool Is(const CError& error) const { return messageName == error.Name(); }
    const std::wstring& MessageName() const { return messageName; }
    // The message's text with "%0" to "%2" replaced by the three texts.
    const std::wstring& MessageText() const { return messageText; }
    const CParams& Params() const { return params; }

private:
    std::wstring messageName;
    std::wstring messageText;
    CParams params;

    CCheckError(const CError& error, const std::wstring& messageText, const CParams& params, std::string_view reason);
};

// A file operation that the operating system refused.
class BSL_EXPORT CFileError : public CException {
public:
    CFileError(std::wstring_view path, int code, std::string_view action);

    const std::wstring& Path() const { return path; }
    // The errno value.
    int Code() const { return code; }

private:
    std::wstring path;
    int code;
};

// The reason of a check, a pattern for Format, together with the place of the check.
struct CCheckSite {
    // The builtins are what std::source_location is made of; clang 14 cannot use the library's class.
    constexpr CCheckSite(const char* reason, const char* source = __builtin_FILE(), int line = __builtin_LINE()) :
        Source(source), Line(line), Reason(reason)
    {}
    // A check that callers know by a published source name and number, which stay when the code moves.
    constexpr CCheckSite(const char* source, int line, const char* reason) : Source(source), Line(line), Reason(reason)
    {}

    const char* Source;
    int Line;
    const char* Reason;
};

[[noreturn, gnu::cold]] BSL_EXPORT void ThrowInternalError(CCheckSite site, CFormatArguments arguments = {});
[[noreturn, gnu::cold]] BSL_EXPORT void ThrowCheckError(
    const CError& error, std::wstring_view param, const char* reason, CFormatArguments arguments = {});

// Raises an internal error unless the condition holds. A passing check is one branch and builds no text.
//     Require(size >= 0, "the size {} is negative", size);
//     Require(model != nullptr, {"ClassifiersCollection", 640, "the model is null"});
template<class... Arguments>
[[gnu::always_inline]] inline void Require(bool condition, CCheckSite site, const Arguments&... arguments)
{
    if (!condition) [[unlikely]] {
        ThrowInternalError(site, {arguments...});
    }
}

[[gnu::always_inline]] inline void RequireIndex(
    int index, int size, const char* source = __builtin_FILE(), int line = __builtin_LINE())
{
    Require(static_cast<unsigned>(index) < static_cast<unsigned>(size),
        {source, line, "the index {} is outside the {} elements"}, index, size);
}

// Runs the action. An error that leaves it learns the place, a pattern for Format, where it was met.
template<class Action, class... Arguments>
decltype(auto) WithContext(Action&& action, const char* place, const Arguments&... arguments)
{
    try {
        return std::forward<Action>(action)();
    } catch (CException& error) {
        error.AddContext(Format(place, {arguments...}));
        throw;
    }
}

// Writes to standard error a failure that cannot be thrown.
BSL_EXPORT void Warning(const std::exception& error) noexcept;
// True while the calling thread is reporting a warning.
BSL_EXPORT bool IsInsideWarning() noexcept;
// Shows a text to whoever runs the program, on standard error.
BSL_EXPORT void MessageBox(std::wstring_view text, std::wstring_view title);

} // namespace Bsl
