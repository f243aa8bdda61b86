#pragma once

#include <Basalt/UnicodeString.h>

#include <cerrno>

namespace Bsl {

// The path as the system takes it. A zero inside it would cut it short and so name another file.
inline std::string NativePath(std::wstring_view path)
{
    if (path.find(L'\0') != std::wstring_view::npos) {
        throw CFileError(path.substr(0, path.find(L'\0')), EINVAL, "use a path with a zero character after");
    }
    return ToUtf8(path);
}

} // namespace Bsl
