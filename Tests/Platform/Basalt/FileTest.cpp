/*
 * Checks how files are replaced, how failures are reported and where shared files are looked for.
 * A file opened with Create takes the place of the old one only when it is closed normally; the
 * tests work in temporary folders and list them to find leftovers.
 */
#include "TestSupport.h"

#include <Basalt/FileSystem.h>

#include <filesystem>

namespace Testing {

using testing::ElementsAre;
using testing::HasSubstr;

TEST(File, AnOldFileIsReplacedOnlyByACompleteOne)
{
    const CTempFolder folder;
    const CUnicodeString path = folder / L"\u0424ile";
    WriteFile(path, "old");

    EXPECT_INTERNAL_ERROR([&] {
        // The failing Require destroys the file during unwinding, which must drop the new content.
        CFile file(path, CFile::TMode::Create);
        file.Write("new", 3);
        EXPECT_EQ(ReadFile(path), "old");
        Require(false, "the store fails");
    }());
    EXPECT_EQ(ReadFile(path), "old");

    // The temporary file object ends with this statement, and that puts the new content in place.
    CFile(path, CFile::TMode::Create).Write("new", 3);
    EXPECT_EQ(ReadFile(path), "new");
    EXPECT_THAT(folder.List(), ElementsAre("\xD0\xA4ile"));
}

TEST(File, ReplacingKeepsLinksAndPermissions)
{
    namespace fs = std::filesystem;
    const CTempFolder folder;
    WriteFile(folder / L"Real", "old");
    fs::permissions(ToUtf8(folder / L"Real"), fs::perms(0640));
    fs::create_symlink("Real", ToUtf8(folder / L"Link"));

    StoreToArchiveFile(folder / L"Link", true);
    // Reading the target itself shows that the link was followed and not replaced by a file.
    EXPECT_EQ(ReadFile(folder / L"Real"), "\1");
    EXPECT_EQ(fs::status(ToUtf8(folder / L"Real")).permissions(), fs::perms(0640));
}

TEST(File, FailuresNameTheFile)
{
    const CTempFolder folder;
    int value = 0;
    EXPECT_THAT(ErrorTextOf([&] { LoadFromArchiveFile(folder / L"Absent", value); }), HasSubstr("/Absent"));
    EXPECT_ERROR("FileError", LoadFromArchiveFile(folder.Path(), value));
    EXPECT_ERROR("FileError", StoreToArchiveFile(folder / L"No/Folder", value));
    // The explicit length 9 keeps the zero character inside the name. Such a name must be refused,
    // not cut to "Cut"; the empty listing below confirms it.
    EXPECT_ERROR("FileError", StoreToArchiveFile(folder / std::wstring_view(L"Cut\0Short", 9), value));
    EXPECT_THAT(folder.List(), ElementsAre());
}

TEST(FileSystem, SharedFilesLieBesideTheModuleUnlessARootIsSet)
{
    unsetenv("FOLION_SHARED_DIR");
    EXPECT_EQ(GetSharedFilePath(L"/lib", L"a.clc", L"Patterns", L""), L"/lib/Patterns/a.clc");
    // The root replaces /lib, and its closing slash is not doubled.
    setenv("FOLION_SHARED_DIR", "/data/", 1);
    EXPECT_EQ(GetSharedFilePath(L"/lib", L"a.clc", L"Patterns", L"Sub"), L"/data/Patterns/Sub/a.clc");
    unsetenv("FOLION_SHARED_DIR");
    EXPECT_THAT(ToUtf8(FileSystem::GetModuleFileNameW(GetMainModule())), testing::EndsWith("/bin/BasaltTests"));
}

} // namespace Testing
