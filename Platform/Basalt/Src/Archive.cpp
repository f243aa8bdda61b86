/*
 * Carries values between memory and a CBaseFile through one buffer, in the single direction that
 * the archive was opened for. Read and Write move raw bytes and count them in position, and the
 * operators and Serialize methods build on them. Objects go through ReadObject and WriteObject: a
 * class tag comes first, then the object's own Serialize, which may call back here for nested
 * objects. Reader and writer build the same list of class names in the same order, so a tag means
 * the same on both sides. Stored data that breaks a rule ends in a check error that names the
 * archive and the byte.
 */
#include <Basalt/Archive.h>
#include <Basalt/ObjectFactory.h>

namespace Bsl {

namespace {

// The first byte of a small value that does not fit one byte.
constexpr std::uint8_t WideValueMark = 0xFF;

// What stands in place of a class name; FirstKnownClass + i refers to the archive's i-th name.
enum TClassTag { NullObject, NewClass, FirstKnownClass };

// Counts one nesting level for as long as it lives, so the level is given back also when Serialize
// throws.
class CDepthGuard {
public:
    // The parameter hides the member: the caller's counter is raised, and the member then refers
    // to that counter.
    explicit CDepthGuard(int& depth) : depth(++depth) {}
    ~CDepthGuard() { --depth; }

private:
    int& depth;
};

} // namespace

CArchive::CArchive(CBaseFile& file, TDirection direction, int bufferSize) :
    file(file), direction(direction), name(file.Name()), buffer(std::max(bufferSize, 1))
{}

CArchive::~CArchive()
{
    // During the unwinding of an exception thrown since the opening, the buffered rest is dropped
    // instead of written. An error from Close becomes a warning, because a destructor must not
    // throw.
    try {
        if (std::uncaught_exceptions() == exceptionsAtOpening) {
            Close();
        }
    } catch (const std::exception& error) {
        Warning(error);
    }
}

void CArchive::Close()
{
    flush();
}

void CArchive::flush()
{
    // The size is set to zero before Write runs, so a failed write is not repeated by a later
    // flush, such as the one from the destructor.
    if (unwrittenSize > 0) {
        file.Write(buffer.data(), std::exchange(unwrittenSize, 0));
    }
}

void CArchive::Read(void* data, std::size_t size)
{
    Require(IsLoading(), "the archive {} is not loading", name);
    // A request may span several refills. Since position counts the bytes handed out, not those
    // fetched from the file, error messages point at the value being read.
    for (char* target = static_cast<char*>(data); size > 0;) {
        if (unread.empty()) {
            unread = {buffer.data(), file.Read(buffer.data(), buffer.size())};
            Check(!unread.empty(), "the file ends too soon");
        }
        const std::size_t count = std::min(size, unread.size());
        target = std::copy_n(unread.data(), count, target);
        unread = unread.subspan(count);
        position += static_cast<std::int64_t>(count);
        size -= count;
    }
}

void CArchive::Write(const void* data, std::size_t size)
{
    Require(IsStoring(), "the archive {} is not storing", name);
    // Earlier bytes must leave first to keep their order. With a buffer of 100 bytes of which 90
    // are used, 20 more cause a flush and are then buffered, while 200 more cause a flush and go
    // straight to the file.
    if (size > buffer.size() - unwrittenSize) {
        flush();
    }
    if (size > buffer.size()) {
        file.Write(data, size);
    } else {
        std::copy_n(static_cast<const char*>(data), size, buffer.data() + unwrittenSize);
        unwrittenSize += size;
    }
    position += static_cast<std::int64_t>(size);
}

int CArchive::ReadSmallValue()
{
    // Values from 0 to 254 take one byte. Others, negative ones included, follow the mark as a
    // whole int: 255 is stored as 0xFF and then the int 255.
    const auto first = Read<std::uint8_t>();
    return first == WideValueMark ? Read<int>() : first;
}

void CArchive::WriteSmallValue(int value)
{
    if (value >= 0 && value < WideValueMark) {
        *this << static_cast<std::uint8_t>(value);
    } else {
        *this << WideValueMark << value;
    }
}

int CArchive::SerializeVersion(int current, int oldest)
{
    const int version = SerializeAnyVersion(current);
    Check(version >= oldest && version <= current, "the version {} is outside {} to {}", version, oldest, current);
    return version;
}

int CArchive::SerializeAnyVersion(int current)
{
    // The parameter is a copy, so loading can replace it with the stored version without touching
    // the caller's number.
    SerializeSmallValue(current);
    return current;
}

int CArchive::ReadCount(std::size_t leastElementSize)
{
    const int count = Read<int>();
    CheckCount(count, leastElementSize);
    return count;
}

void CArchive::CheckCount(std::int64_t count, std::size_t leastElementSize) const
{
    Check(count >= 0, "the count {} is negative", count);
    // Dividing avoids the overflow that multiplying a damaged count could cause. With 100 bytes
    // left and elements of at least 8 bytes, 12 pass and 13 fail. The element size must not be
    // zero.
    Check(count <= BytesLeft() / static_cast<std::int64_t>(leastElementSize),
        "{} elements do not fit the {} bytes that are left", count, BytesLeft());
}

CUnicodeString CArchive::ReadClassName()
{
    const int tag = ReadSmallValue();
    if (tag == NullObject) {
        return {};
    }
    if (tag == NewClass) {
        const CUnicodeString& className = classNames.Add(Read<CUnicodeString>());
        Check(!className.IsEmpty(), "a class name is empty");
        return className;
    }
    // The first name has the tag 2, so with three known names the tags 2 to 4 are valid.
    Check(tag >= FirstKnownClass && tag - FirstKnownClass < classNames.Size(), "the class tag {} is unknown", tag);
    return classNames[tag - FirstKnownClass];
}

void CArchive::WriteClassName(const CUnicodeString& className)
{
    // The first object of a class writes tag 1 and the name, and later ones write just the number.
    // The name is added here exactly when ReadClassName adds it; otherwise the indices would drift
    // apart.
    if (className.IsEmpty()) {
        WriteSmallValue(NullObject);
    } else if (const int index = classNames.Find(className); index != NotFound) {
        WriteSmallValue(FirstKnownClass + index);
    } else {
        WriteSmallValue(NewClass);
        *this << classNames.Add(className);
    }
}

CPtr<IObject> CArchive::ReadObject(const std::type_info& interface, bool (*isImplementedBy)(const IObject*))
{
    const CUnicodeString className = ReadClassName();
    if (className.IsEmpty()) {
        return nullptr;
    }
    Check(IsRegisteredClassName(className), "no class is named \"{}\"", className);
    CPtr<IObject> object = DoCreateObject(className);
    // The type is tested before Serialize runs, so an object of the wrong class does not consume
    // any of the data.
    if (!isImplementedBy(object)) {
        Fail(ERR_BAD_ARCHIVE, "{} is not a {}", {className, TypeName(interface)});
    }
    SerializeNested(*object, className);
    return object;
}

void CArchive::WriteObject(const IObject* object)
{
    const CUnicodeString className = object == nullptr ? CUnicodeString() : GetObjectClassName(*object);
    WriteClassName(className);
    if (object != nullptr) {
        // Serialize is one method for both directions and therefore not const.
        SerializeNested(const_cast<IObject&>(*object), className);
    }
}

void CArchive::SerializeNested(IObject& object, const CUnicodeString& className)
{
    // Bounds the recursion, so that a damaged file cannot exhaust the stack. The test precedes the
    // guard and leaves the counter as it was when it throws.
    Check(depth < MaxNestingDepth, "objects nest deeper than {}", MaxNestingDepth);
    const CDepthGuard deeper(depth);
    WithContext([&] { object.Serialize(*this); }, "{}", className);
}

void CArchive::Fail(const CError& error, const char* reason, CFormatArguments arguments) const
{
    ThrowCheckError(error, name, "{} (at byte {})", {Format(reason, arguments), position});
}

CArchive& operator>>(CArchive& archive, bool& value)
{
    const auto byte = archive.Read<std::uint8_t>();
    archive.Check(byte <= 1, "{} is not a bool", byte);
    value = byte != 0;
    return archive;
}

CArchive& operator<<(CArchive& archive, const CUnicodeString& text)
{
    // ToUtf8 would turn U+DC80 to U+DCFF into bare bytes, which the reading operator refuses, so
    // such text is stopped before anything is written.
    Require(IsUnicode(text), "the text \"{}\" is not Unicode", text);
    const std::string bytes = ToUtf8(text);
    archive.WriteSmallValue(static_cast<int>(bytes.size()));
    archive.Write(bytes.data(), bytes.size());
    return archive;
}

CArchive& operator>>(CArchive& archive, CUnicodeString& text)
{
    const int size = archive.ReadSmallValue();
    // Must precede the allocation, or a damaged size could ask for a huge or negative length.
    archive.CheckCount(size);
    std::string bytes(size, '\0');
    archive.Read(bytes.data(), bytes.size());
    text = FromUtf8(bytes);
    // FromUtf8 does not fail on bad bytes but maps them to surrogates, and IsUnicode finds those.
    archive.Check(IsUnicode(text), "a string is not UTF-8");
    return archive;
}

CArchive& operator<<(CArchive& archive, const CDynamicBitSet& set)
{
    return archive << CArray<CDynamicBitSet::TWord>(set.Words().begin(), set.Words().end());
}

CArchive& operator>>(CArchive& archive, CDynamicBitSet& set)
{
    set.SetWords(archive.Read<CArray<CDynamicBitSet::TWord>>());
    return archive;
}

} // namespace Bsl
