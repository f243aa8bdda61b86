#pragma once

#include <Basalt/Basalt.h>
#include <Tessel/Xml.h>

#include <functional>

#include <gmock/gmock.h>

namespace Bsl {

void PrintTo(const CUnicodeString& text, std::ostream* stream);
void PrintTo(const CRect& rect, std::ostream* stream);

} // namespace Bsl

namespace Testing {

using namespace Bsl;

// What the action throws: "" for nothing, a check error's message name, "FileError", or "InternalError <source>
// <line>".
std::string ErrorOf(const std::function<void()>& action);
// The what() of the foundation error that the action throws; "" for nothing.
std::string ErrorTextOf(const std::function<void()>& action);

#define EXPECT_INTERNAL_ERROR(...)                                                                                     \
    EXPECT_THAT(Testing::ErrorOf([&] { static_cast<void>(__VA_ARGS__); }), testing::StartsWith("InternalError"))
// The expected text is as ErrorOf gives it.
#define EXPECT_ERROR(expected, ...) EXPECT_EQ(Testing::ErrorOf([&] { static_cast<void>(__VA_ARGS__); }), expected)

inline constexpr const char* BadArchive = "ERR_BAD_ARCHIVE";
inline constexpr const char* XmlError = "ERR_FN__CLASSIFICATION_XML_ERROR";

// Bytes laid out by hand, without the archive under test.
class CBytes {
public:
    CBytes& Byte(int value) { return plain(static_cast<std::uint8_t>(value)); }
    CBytes& Int(int value) { return plain(value); }
    CBytes& Float(float value) { return plain(value); }
    CBytes& Double(double value) { return plain(value); }
    // Also the form of a version.
    CBytes& Small(int value) { return value >= 0 && value < 255 ? Byte(value) : Byte(255).Int(value); }
    CBytes& String(std::string_view utf8) { return Small(static_cast<int>(utf8.size())).Raw(utf8); }
    CBytes& Strings(std::initializer_list<std::string_view> texts);
    // A CFloatVector.
    CBytes& Doubles(std::initializer_list<double> values);
    // The first mention of a class, and a later mention of the archive's index-th class.
    CBytes& NewClass(std::string_view name) { return Small(1).String(name); }
    CBytes& KnownClass(int index) { return Small(2 + index); }
    // A CClassificationTarget and a CClassifierParams with the base "Base", in their current versions.
    CBytes& Target(std::string_view id, bool isInverted = false) { return Small(1).Strings({id}).Byte(isInverted); }
    CBytes& Params(std::string_view name, std::initializer_list<std::string_view> features);
    CBytes& Raw(std::string_view more);

    operator const std::string&() const { return bytes; }
    const std::string& Get() const { return bytes; }

private:
    std::string bytes;

    template<class T>
    CBytes& plain(T value)
    {
        return Raw({reinterpret_cast<const char*>(&value), sizeof(value)});
    }
};

std::string StoreBytes(const std::function<void(CArchive&)>& store);
// Fails the test when the reader leaves bytes unread.
void LoadBytes(const std::string& bytes, const std::function<void(CArchive&)>& load);

template<class T>
std::string ToBytes(const T& value)
{
    return StoreBytes([&](CArchive& archive) { archive << value; });
}

template<class T>
T FromBytes(const std::string& bytes)
{
    T value{};
    LoadBytes(bytes, [&](CArchive& archive) { archive >> value; });
    return value;
}

// A document that lives as long as its text is needed. Root() converts to CXMLElement.
class CXmlText {
public:
    explicit CXmlText(const std::string& text = "<Root/>");

    Tessel::CXmlElement Root() const { return document.GetRootElement(); }
    std::string Text() const;

private:
    Tessel::CXmlDocument document;
};

// The text with the first occurrence of a piece, which must be there, replaced.
// Every value within a relative tolerance of the expected one.
void ExpectClose(const std::vector<float>& actual, const std::vector<float>& expected, float tolerance = 1e-5F);

std::string Replaced(std::string text, std::string_view piece, std::string_view replacement);
// Every occurrence, of which there must be one.
std::string ReplacedEverywhere(std::string text, std::string_view piece, std::string_view replacement);

std::string ReadFile(const CUnicodeString& path);
void WriteFile(const CUnicodeString& path, const std::string& bytes);

// A new empty folder that goes with the object.
class CTempFolder {
public:
    CTempFolder();
    CTempFolder(const CTempFolder&) = delete;
    ~CTempFolder();

    const CUnicodeString& Path() const { return path; }
    CUnicodeString operator/(const CUnicodeString& name) const { return path + L"/" + name; }
    // The names in the folder, sorted.
    std::vector<std::string> List() const;

private:
    CUnicodeString path;
};

// An empty "Folion.Patterns" where the module looks for it. Releases the modules when it goes.
class CPatternsFolder {
public:
    CPatternsFolder();
    ~CPatternsFolder();

    CUnicodeString operator/(const CUnicodeString& name) const { return root / L"Folion.Patterns/" + name; }

private:
    CTempFolder root;
};

// A memory manager that counts what is taken from it.
struct CCountingManager : IMemoryManager {
    int Allocations = 0;
    int BlocksInUse = 0;
    std::size_t LargestBlock = 0;

    void* Alloc(std::size_t size) override;
    void Free(void* block, std::size_t size) noexcept override;
};

// Refuses the one allocation of the given number, counted from 0.
struct CFailingManager : CCountingManager {
    int FailingAllocation = -1;

    void* Alloc(std::size_t size) override;
};

} // namespace Testing
