/*
 * Resolves the path of a patterns file by giving GetSharedFilePath the drive path of this module's
 * own file and the name Folion.Patterns.
 */
#include "BasaltStatic.h"

#include <Basalt/FileSystem.h>
#include <Toolset/PatternsFolder.h>

namespace Folion {

CUnicodeString GetPatternsFilePath(const CUnicodeString& fileName)
{
    const CUnicodeString moduleFile = FileSystem::GetModuleFileNameW(GetModuleInstanceChecked());
    return GetSharedFilePath(FileSystem::GetDrivePath(moduleFile), fileName, L"Folion.Patterns", L"");
}

} // namespace Folion
