#pragma once

#include <Basalt/BitSet.h>
#include <Basalt/File.h>
#include <Basalt/Map.h>
#include <Basalt/Object.h>

#include <bit>
#include <cstring>

namespace Bsl {

static_assert(std::endian::native == std::endian::little, "archives copy numbers as they lie in memory");

// How deep objects may nest in an archive and elements in an XML document. It bounds the stack that readers,
// writers, evaluators and destructors of recursive models need.
inline constexpr int MaxNestingDepth = 1000;

// Stores values into a file or loads them from it, in the byte forms of Docs/Formats.md. The file must outlive it.
// Input is not trusted: whatever is wrong with it raises ERR_BAD_ARCHIVE with the file's name, and a count is held
// against the bytes that are left before anything is allocated for it.
class BSL_EXPORT CArchive {
public:
    enum class TDirection { Loading, Storing };

    CArchive(CBaseFile& file, TDirection direction, int bufferSize = 4096);
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;
    // Closes the archive and reports a failure as a warning, unless an exception is leaving the scope.
    ~CArchive();

    // Hands the last stored bytes to the file.
    void Close();

    bool IsLoading() const { return direction == TDirection::Loading; }
    bool IsStoring() const { return direction == TDirection::Storing; }
    const CUnicodeString& Name() const { return name; }
    std::int64_t BytesLeft() const { return file.BytesLeft() + static_cast<std::int64_t>(unread.size()); }

    // Stores or loads each value in turn, through its operator<< or operator>>.
    template<class... Values>
    void Serialize(Values&... values)
    {
        if (IsStoring()) {
            (*this << ... << values);
        } else {
            (*this >> ... >> values);
        }
    }
    // Stores the current version, or loads one that lies between the oldest and the current.
    int SerializeVersion(int current, int oldest = 0);
    // The same for a reader that judges the stored version itself.
    int SerializeAnyVersion(int current);
    // An int or an enumeration in the small-value form. The range of an enumeration is for the caller to check.
    template<class T>
    void SerializeSmallValue(T& value)
    {
        if (IsStoring()) {
            WriteSmallValue(static_cast<int>(value));
        } else {
            value = static_cast<T>(ReadSmallValue());
        }
    }
    // A polymorphic object, or an array of them, where null is a damaged archive.
    template<class T>
    void SerializeRequired(CPtr<T>& object);
    template<class T>
    void SerializeRequired(CArray<CPtr<T>>& objects);

    void Read(void* data, std::size_t size);
    void Write(const void* data, std::size_t size);
    template<class T>
    T Read()
    {
        T value{};
        *this >> value;
        return value;
    }
    int ReadSmallValue();
    void WriteSmallValue(int value);
    // An int32 count, checked by CheckCount.
    int ReadCount(std::size_t leastElementSize = 1);
    // The count is not negative, and so many elements of at least that size are left.
    void CheckCount(std::int64_t count, std::size_t leastElementSize = 1) const;

    // A class name, spelled out only the first time. The empty name stands for a null object.
    CUnicodeString ReadClassName();
    void WriteClassName(const CUnicodeString& className);
    // An object of the factory, or null. Its class is checked against the interface before its record is read.
    CPtr<IObject> ReadObject(const std::type_info& interface, bool (*isImplementedBy)(const IObject*));
    void WriteObject(const IObject* object);
    // Lets the object store or load its record one level of nesting deeper.
    void SerializeNested(IObject& object, const CUnicodeString& className);

    // Raises ERR_BAD_ARCHIVE unless the condition holds. The reason is a pattern for Format.
    template<class... Arguments>
    void Check(bool condition, const char* reason, const Arguments&... arguments) const
    {
        if (!condition) [[unlikely]] {
            Fail(ERR_BAD_ARCHIVE, reason, {arguments...});
        }
    }
    [[noreturn, gnu::cold]] void Fail(const CError& error, const char* reason, CFormatArguments arguments = {}) const;

private:
    CBaseFile& file;
    TDirection direction;
    CUnicodeString name;
    std::vector<char> buffer;
    std::span<const char> unread;
    std::size_t unwrittenSize = 0;
    std::int64_t position = 0;
    CArray<CUnicodeString> classNames;
    int depth = 0;
    int exceptionsAtOpening = std::uncaught_exceptions();

    void flush();
};

// A number that is stored as it lies in memory.
template<class T>
concept PlainNumber = std::is_arithmetic_v<T> && !std::is_same_v<T, bool>;

template<PlainNumber T>
CArchive& operator<<(CArchive& archive, T value)
{
    archive.Write(&value, sizeof(value));
    return archive;
}

template<PlainNumber T>
CArchive& operator>>(CArchive& archive, T& value)
{
    archive.Read(&value, sizeof(value));
    return archive;
}

// A template, so that no pointer converts to it.
template<std::same_as<bool> T>
CArchive& operator<<(CArchive& archive, T value)
{
    return archive << static_cast<std::uint8_t>(value);
}

BSL_EXPORT CArchive& operator>>(CArchive& archive, bool& value);
BSL_EXPORT CArchive& operator<<(CArchive& archive, const CUnicodeString& text);
BSL_EXPORT CArchive& operator>>(CArchive& archive, CUnicodeString& text);
BSL_EXPORT CArchive& operator<<(CArchive& archive, const CDynamicBitSet& set);
BSL_EXPORT CArchive& operator>>(CArchive& archive, CDynamicBitSet& set);

// A class whose one Serialize operation serves both directions and changes nothing when it stores.
template<class T>
concept SelfSerializing = requires(T& record, CArchive& archive)
{
    record.Serialize(archive);
};

template<SelfSerializing T>
CArchive& operator<<(CArchive& archive, const T& record)
{
    Require(archive.IsStoring(), "the archive {} is not storing", archive.Name());
    const_cast<T&>(record).Serialize(archive);
    return archive;
}

template<SelfSerializing T>
CArchive& operator>>(CArchive& archive, T& record)
{
    Require(archive.IsLoading(), "the archive {} is not loading", archive.Name());
    record.Serialize(archive);
    return archive;
}

template<class T>
CArchive& operator<<(CArchive& archive, const CPtr<T>& object)
{
    archive.WriteObject(object.Ptr());
    return archive;
}

template<class T>
CArchive& operator>>(CArchive& archive, CPtr<T>& object)
{
    const auto isImplementedBy = [](const IObject* other) { return dynamic_cast<const T*>(other) != nullptr; };
    object = dynamic_cast<T*>(archive.ReadObject(typeid(T), isImplementedBy).Ptr());
    return archive;
}

template<class T>
CArchive& operator<<(CArchive& archive, const CArray<T>& array)
{
    archive << array.Size();
    if constexpr (PlainNumber<T>) {
        archive.Write(array.GetPtr(), array.Size() * sizeof(T));
    } else {
        for (const T& element : array) {
            archive << element;
        }
    }
    return archive;
}

template<class T>
CArchive& operator>>(CArchive& archive, CArray<T>& array)
{
    array.DeleteAll();
    if constexpr (PlainNumber<T>) {
        array.SetSize(archive.ReadCount(sizeof(T)));
        archive.Read(array.GetPtr(), array.Size() * sizeof(T));
    } else {
        // An element may be far larger than its record, so the array grows with what has really been read.
        for (int count = archive.ReadCount(); count > 0; --count) {
            array.Add(archive.Read<T>());
        }
    }
    return archive;
}

template<class T>
CArchive& operator<<(CArchive& archive, const CPointerArray<T>& array)
{
    archive << array.Size();
    for (int index = 0; index < array.Size(); ++index) {
        Require(array[index] != nullptr, "the entry {} of the array is null", index);
        archive << index << *array[index];
    }
    return archive << array.Size();
}

// Reads the entries of an owning pointer array's record and appends them: readEntry(slot) fills each empty slot
// from the archive. The indices must run from 0 to the count, without a gap or a step back.
template<class T, class ReadEntry>
void ReadPointerArrayEntries(CArchive& archive, CPointerArray<T>& array, ReadEntry readEntry)
{
    const int count = archive.ReadCount(sizeof(int));
    for (int expected = 0;; ++expected) {
        const int index = archive.Read<int>();
        archive.Check(index == expected, "the array index {} stands where {} is expected", index, expected);
        if (index == count) {
            return;
        }
        std::unique_ptr<T> entry;
        readEntry(entry);
        array.Add(std::move(entry));
    }
}

template<class T>
CArchive& operator>>(CArchive& archive, CPointerArray<T>& array)
{
    array.DeleteAll();
    ReadPointerArrayEntries(archive, array, [&archive](std::unique_ptr<T>& entry) {
        entry = std::make_unique<T>();
        archive >> *entry;
    });
    return archive;
}

template<class Key, class T>
CArchive& operator<<(CArchive& archive, const CMap<Key, T>& map)
{
    archive << map.Size();
    for (const Key& key : map.SortedKeys()) {
        archive << key << map.Get(key);
    }
    return archive;
}

template<class Key, class T>
CArchive& operator>>(CArchive& archive, CMap<Key, T>& map)
{
    map.DeleteAll();
    for (int count = archive.ReadCount(); count > 0; --count) {
        const Key key = archive.Read<Key>();
        map.Set(key, archive.Read<T>());
    }
    return archive;
}

template<class T>
void CArchive::SerializeRequired(CPtr<T>& object)
{
    Require(IsLoading() || object != nullptr, "an object that the archive needs is null");
    Serialize(object);
    Check(object != nullptr, "a required object is null");
}

template<class T>
void CArchive::SerializeRequired(CArray<CPtr<T>>& objects)
{
    if (IsStoring()) {
        *this << objects.Size();
        for (CPtr<T>& object : objects) {
            SerializeRequired(object);
        }
        return;
    }
    objects.DeleteAll();
    for (int count = ReadCount(); count > 0; --count) {
        CPtr<T> object;
        SerializeRequired(object);
        objects.Add(std::move(object));
    }
}

// Reads the value from the file. Any error names the file.
template<class T>
void LoadFromArchiveFile(const CUnicodeString& path, T& value)
{
    CFile file(path, CFile::TMode::Read);
    CArchive archive(file, CArchive::TDirection::Loading);
    WithContext([&] { archive >> value; }, "the file {}", path);
}

// Creates or replaces the file. When the store fails, an older file stays as it was.
template<class T>
void StoreToArchiveFile(const CUnicodeString& path, const T& value)
{
    CFile file(path, CFile::TMode::Create);
    CArchive archive(file, CArchive::TDirection::Storing);
    WithContext([&] { archive << value; }, "the file {}", path);
    archive.Close();
    file.Close();
}

} // namespace Bsl
