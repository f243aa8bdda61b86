/*
 * Reads and writes files through descriptors, and strings through CMemoryFile. A new or replaced
 * regular file is written under a temporary name and takes its final name in Close, so until then
 * the old contents stay in place. A failed step goes through check, which calls Abort and throws.
 * The constructor relies on this too, because the destructor does not run when a constructor
 * throws.
 */
#include "NativePath.h"

#include <Basalt/File.h>

#include <atomic>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Bsl {

namespace {

// In the same folder, since a rename is atomic only within one file system.
std::string nextTemporaryPath(const std::string& finalPath)
{
    static std::atomic<unsigned> counter = 0;
    return std::filesystem::path(finalPath).replace_filename(Format(".{}-{}.partial", {getpid(), counter++}));
}

} // namespace

CBaseFile::~CBaseFile() = default;

CFile::CFile(const CUnicodeString& path, TMode mode) : path(path)
{
    if (mode == TMode::Read) {
        openForReading();
    } else {
        create();
    }
}

CFile::~CFile()
{
    // After Abort, the Close below finds no descriptor and does nothing, so a half-written file
    // does not replace the old one.
    if (std::uncaught_exceptions() > exceptionsAtOpening) {
        Abort();
    }
    try {
        Close();
    } catch (const std::exception& error) {
        Warning(error);
    }
}

void CFile::openForReading()
{
    descriptor = open(NativePath(path).c_str(), O_RDONLY | O_CLOEXEC);
    struct stat status {};
    check(descriptor >= 0 && fstat(descriptor, &status) == 0, "open");
    // A folder can be opened for reading without an error, so the code that check reports is set
    // by hand.
    errno = EISDIR;
    check(!S_ISDIR(status.st_mode), "open");
    bytesLeft = status.st_size;
}

void CFile::create()
{
    finalPath = NativePath(path);
    struct stat old {};
    const bool exists = stat(finalPath.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode)) {
        // A device or a pipe is written to, not replaced.
        descriptor = open(finalPath.c_str(), O_WRONLY | O_CLOEXEC);
        // temporaryPath stays empty here, which makes Close skip fsync and rename, and Abort skip
        // unlink.
        check(descriptor >= 0, "create");
        return;
    }
    if (exists) {
        // A symbolic link goes on pointing at the new contents.
        std::error_code error;
        finalPath = std::filesystem::canonical(finalPath, error);
        errno = error.value();
        // The rename needs write access to the folder, not to the old file, so a read-only file
        // would be replaced without this test.
        check(!error && access(finalPath.c_str(), W_OK) == 0, "replace");
    }
    std::string candidate;
    do {
        candidate = nextTemporaryPath(finalPath);
        // O_EXCL refuses a name that exists, perhaps left by an earlier process with the same id,
        // and the loop tries the next number.
        descriptor = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    } while (descriptor < 0 && errno == EEXIST);
    check(descriptor >= 0, "create");
    // Stored before the next check, so that Abort can remove the file if the old permissions
    // cannot be copied.
    temporaryPath = std::move(candidate);
    check(!exists || fchmod(descriptor, old.st_mode & 0777) == 0, "create");
}

void CFile::Close()
{
    if (descriptor < 0) {
        return;
    }
    // The contents must reach the disk before the rename, or a crash could leave the final name on
    // incomplete data. The descriptor is given up before close is checked, so Abort does not close
    // it again.
    check(temporaryPath.empty() || fsync(descriptor) == 0, "write");
    check(close(std::exchange(descriptor, -1)) == 0, "close");
    check(temporaryPath.empty() || rename(temporaryPath.c_str(), finalPath.c_str()) == 0, "replace");
    temporaryPath.clear();
}

void CFile::Abort() noexcept
{
    if (descriptor >= 0) {
        close(std::exchange(descriptor, -1));
    }
    if (!temporaryPath.empty()) {
        unlink(temporaryPath.c_str());
        temporaryPath.clear();
    }
}

std::size_t CFile::Read(void* buffer, std::size_t size)
{
    // Reading stops at the size the file had on opening, even if it grows later. A count below
    // size means that the end was reached.
    size = std::min<std::size_t>(size, bytesLeft);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t count = TEMP_FAILURE_RETRY(read(descriptor, static_cast<char*>(buffer) + done, size - done));
        check(count >= 0, "read");
        if (count == 0) {
            break;
        }
        done += count;
    }
    bytesLeft -= static_cast<std::int64_t>(done);
    return done;
}

void CFile::Write(const void* buffer, std::size_t size)
{
    for (std::size_t done = 0; done < size;) {
        const ssize_t count =
            TEMP_FAILURE_RETRY(write(descriptor, static_cast<const char*>(buffer) + done, size - done));
        check(count >= 0, "write");
        done += count;
    }
}

void CFile::check(bool isSuccess, const char* action)
{
    if (!isSuccess) {
        // Saved first, because close and unlink in Abort may change errno.
        const int code = errno;
        Abort();
        throw CFileError(path, code, action);
    }
}

std::size_t CMemoryFile::Read(void* buffer, std::size_t size)
{
    const std::size_t count = bytes.copy(static_cast<char*>(buffer), size, position);
    position += count;
    return count;
}

void CMemoryFile::Write(const void* buffer, std::size_t size)
{
    // Appends at the end whatever the read position is.
    bytes.append(static_cast<const char*>(buffer), size);
}

} // namespace Bsl
