#pragma once

#include <Basalt/Module.h>
#include <Basalt/UnicodeString.h>

namespace Bsl {

namespace FileSystem {

// True for an existing file that is not a folder and may be read.
BSL_EXPORT bool AccessFile(const CUnicodeString& path);
BSL_EXPORT bool AccessDir(const CUnicodeString& path);
// The name inside the folder, also when the name starts with a separator.
BSL_EXPORT CUnicodeString Merge(const CUnicodeString& folder, const CUnicodeString& name);
// The folder of the path.
BSL_EXPORT CUnicodeString GetDrivePath(const CUnicodeString& path);
BSL_EXPORT CUnicodeString MakeFullPath(const CUnicodeString& path);
// The full path of the shared library or program.
BSL_EXPORT CUnicodeString GetModuleFileNameW(TModuleHandle module);

} // namespace FileSystem

// Where a file that several modules share is kept: <root>/<folder>/<subfolder>/<file name>. The root is
// $FOLION_SHARED_DIR when that is set and not empty, else the folder of the asking module. The file need not exist.
BSL_EXPORT CUnicodeString GetSharedFilePath(const CUnicodeString& moduleFolder, const CUnicodeString& fileName,
    const CUnicodeString& folder, const CUnicodeString& subfolder);

} // namespace Bsl
