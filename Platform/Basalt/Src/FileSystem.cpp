/*
 * Answers questions about paths and builds new ones. Each path passes through NativePath before a
 * system call, and results return through FromUtf8, which keeps even names that are not UTF-8.
 */
#include "NativePath.h"

#include <Basalt/FileSystem.h>

#include <cstdlib>
#include <filesystem>

#include <unistd.h>

namespace Bsl {

bool FileSystem::AccessFile(const CUnicodeString& path)
{
    // access succeeds for a readable folder too, so folders are excluded separately.
    return access(NativePath(path).c_str(), R_OK) == 0 && !AccessDir(path);
}

bool FileSystem::AccessDir(const CUnicodeString& path)
{
    std::error_code ignored;
    return std::filesystem::is_directory(NativePath(path), ignored);
}

CUnicodeString FileSystem::Merge(const CUnicodeString& folder, const CUnicodeString& name)
{
    return folder.IsEmpty() || folder.View().ends_with(L'/') ? folder + name : folder + L"/" + name;
}

CUnicodeString FileSystem::GetDrivePath(const CUnicodeString& path)
{
    // Gives the parent folder: "/a/b.txt" yields "/a", and a bare file name yields an empty
    // string.
    return FromUtf8(std::filesystem::path(NativePath(path)).parent_path().native());
}

CUnicodeString FileSystem::MakeFullPath(const CUnicodeString& path)
{
    std::error_code error;
    // Works from the current folder; the path need not exist, and symbolic links are not followed.
    const std::filesystem::path full = std::filesystem::absolute(NativePath(path), error);
    if (error) {
        throw CFileError(path, error.value(), "resolve");
    }
    return FromUtf8(full.native());
}

CUnicodeString GetSharedFilePath(const CUnicodeString& moduleFolder, const CUnicodeString& fileName,
    const CUnicodeString& folder, const CUnicodeString& subfolder)
{
    using FileSystem::Merge;
    const char* sharedRoot = std::getenv("FOLION_SHARED_DIR");
    // A variable that is set but empty counts as unset. An empty subfolder does no harm: "/r/f"
    // merged with "" gives "/r/f/", and the file name then follows without a second slash.
    const CUnicodeString root = sharedRoot != nullptr && *sharedRoot != '\0' ? FromUtf8(sharedRoot) : moduleFolder;
    return Merge(Merge(Merge(root, folder), subfolder), fileName);
}

} // namespace Bsl
