#pragma once

#include <Basalt/UnicodeString.h>

#include <cstdint>
#include <string>

namespace Bsl {

// A sequence of bytes that is read or written from front to back.
class BSL_EXPORT CBaseFile {
public:
    CBaseFile() = default;
    CBaseFile(const CBaseFile&) = delete;
    CBaseFile& operator=(const CBaseFile&) = delete;
    virtual ~CBaseFile();

    virtual CUnicodeString Name() const = 0;
    // The number of bytes that are left to read.
    virtual std::int64_t BytesLeft() const = 0;
    // The number of bytes read: less than asked for only at the end of the file.
    virtual std::size_t Read(void* buffer, std::size_t size) = 0;
    virtual void Write(const void* buffer, std::size_t size) = 0;
};

// A file on disk; whatever the system refuses is a CFileError.
// A file being created is written beside its path and takes the place of an older one only when it is closed, so a
// failed or interrupted store leaves the older one as it was.
class BSL_EXPORT CFile : public CBaseFile {
public:
    enum class TMode { Read = 33, Create = 4130 };

    CFile(const CUnicodeString& path, TMode mode);
    // Closes the file and reports a failure as a warning. While an exception is leaving the scope, it calls Abort
    // instead, so that a half-written file never replaces an older one.
    ~CFile() override;

    void Close();
    // Closes the file and throws away what was written. A failed write does this by itself.
    void Abort() noexcept;

    CUnicodeString Name() const override { return path; }
    std::int64_t BytesLeft() const override { return bytesLeft; }
    std::size_t Read(void* buffer, std::size_t size) override;
    void Write(const void* buffer, std::size_t size) override;

private:
    CUnicodeString path;
    int descriptor = -1;
    std::int64_t bytesLeft = 0;
    std::string temporaryPath;
    std::string finalPath;
    int exceptionsAtOpening = std::uncaught_exceptions();

    void openForReading();
    void create();
    void check(bool isSuccess, const char* action);
};

// A file in memory. Writing appends; reading starts at the first byte.
class BSL_EXPORT CMemoryFile : public CBaseFile {
public:
    explicit CMemoryFile(std::string bytes = {}, std::wstring_view name = L"memory") :
        bytes(std::move(bytes)), name(name)
    {}

    const std::string& Bytes() const { return bytes; }

    CUnicodeString Name() const override { return name; }
    std::int64_t BytesLeft() const override { return static_cast<std::int64_t>(bytes.size() - position); }
    std::size_t Read(void* buffer, std::size_t size) override;
    void Write(const void* buffer, std::size_t size) override;

private:
    std::string bytes;
    std::wstring name;
    std::size_t position = 0;
};

} // namespace Bsl
