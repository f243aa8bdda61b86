/*
 * Builds the exceptions of the library and the texts they carry. The Throw functions format a
 * reason and throw; while the exception travels up, AddContext appends the places it passes,
 * innermost first. Warning and MessageBox print to stderr instead of throwing.
 */
#include <Basalt/Errors.h>
#include <Basalt/UnicodeString.h>

#include <cstdio>
#include <system_error>

namespace Bsl {

namespace {

// An error from the bottom of a deep tree keeps its innermost and its outermost places.
constexpr std::size_t InnerPlaces = 3;
constexpr std::size_t OuterPlaces = 3;

thread_local bool isInsideWarning = false;

std::string_view withoutFolderAndExtension(std::string_view path)
{
    // Without a slash, rfind gives npos, and npos + 1 is 0, so nothing is removed. "Src/File.cpp"
    // becomes "File".
    path.remove_prefix(path.rfind('/') + 1);
    return path.ends_with(".cpp") || path.ends_with(".h") ? path.substr(0, path.rfind('.')) : path;
}

std::wstring substitute(const CError& error, const CCheckError::CParams& params)
{
    // The temporary strings use the default memory instead of the thread's current manager. The
    // result is a std::wstring, so the exception does not depend on either.
    const CMemoryManagerSwitcher defaultAllocation(nullptr);
    return std::wstring(CUnicodeString(error.Text()).SubstParam({params[0], params[1], params[2]}));
}

} // namespace

// The parameter has been moved from, so text copies the member. This relies on summary being
// declared before text.
CException::CException(std::string summary) : summary(std::move(summary)), text(this->summary) {}

const char* CException::what() const noexcept
{
    return text.c_str();
}

void CException::AddContext(std::string place)
{
    // Six places fit. A seventh pushes out the fourth, the oldest of the outer ones, so after
    // places 1 to 7 the text names 1, 2, 3, then "...", then 5, 6, 7.
    if (places.size() == InnerPlaces + OuterPlaces) {
        places.erase(places.begin() + InnerPlaces);
        arePlacesOmitted = true;
    }
    places.push_back(std::move(place));

    text = summary;
    for (std::size_t i = 0; i < places.size(); ++i) {
        text += arePlacesOmitted && i == InnerPlaces ? ", ..., in " : ", in ";
        text += places[i];
    }
}

CInternalError::CInternalError(std::string_view source, int line, std::string_view reason) :
    CException(Format("Internal error ({}, line {}): {}", {source, line, reason})), source(source), line(line)
{}

CCheckError::CCheckError(const CError& error, CParams params, std::string_view reason) :
    CCheckError(error, substitute(error, params), params, reason)
{}

CCheckError::CCheckError(
    const CError& error, const std::wstring& messageText, const CParams& params, std::string_view reason) :
    CException(Format("{} Reason: {}", {messageText, reason})),
    messageName(error.Name()),
    messageText(messageText),
    params(params)
{}

CFileError::CFileError(std::wstring_view path, int code, std::string_view action) :
    CException(Format("Cannot {} {}: {}", {action, path, std::generic_category().message(code)})),
    path(path),
    code(code)
{}

void ThrowInternalError(CCheckSite site, CFormatArguments arguments)
{
    throw CInternalError(withoutFolderAndExtension(site.Source), site.Line, Format(site.Reason, arguments));
}

void ThrowCheckError(const CError& error, std::wstring_view param, const char* reason, CFormatArguments arguments)
{
    // The one parameter fills "%0" of the error's text; "%1" and "%2" become empty.
    throw CCheckError(error, {std::wstring(param), {}, {}}, Format(reason, arguments));
}

void Warning(const std::exception& error) noexcept
{
    // The old value is put back, not false, so a nested warning leaves the flag set for the outer
    // one.
    const bool wasInside = std::exchange(isInsideWarning, true);
    std::fprintf(stderr, "Warning: %s\n", error.what());
    isInsideWarning = wasInside;
}

bool IsInsideWarning() noexcept
{
    return isInsideWarning;
}

void MessageBox(std::wstring_view text, std::wstring_view title)
{
    std::fprintf(stderr, "%s\n%s\n", ToUtf8(title).c_str(), ToUtf8(text).c_str());
}

} // namespace Bsl
