/*
 * Gives the tests their common tools: printing of foundation types, errors turned into comparable
 * text, archives and XML held in memory, and files and folders that clean up after themselves.
 * Bytes built by hand go through LoadBytes into the reader under test, and StoreBytes brings back
 * what a writer produced. The folder classes tie files, an environment variable and the release of
 * modules to the life of an object, and the memory managers count or refuse allocations.
 */
#include "TestSupport.h"

#include <Basalt/Module.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

void Bsl::PrintTo(const CUnicodeString& text, std::ostream* stream)
{
    *stream << '"' << ToUtf8(text) << '"';
}

void Bsl::PrintTo(const CRect& rect, std::ostream* stream)
{
    *stream << Format("({}, {}, {}, {})", {rect.Left, rect.Top, rect.Right, rect.Bottom});
}

namespace Testing {

// Only these three kinds of error become text. Another exception passes through and fails the test
// that called.
std::string ErrorOf(const std::function<void()>& action)
{
    try {
        action();
        return "";
    } catch (const CInternalError& error) {
        return Format("InternalError {} {}", {error.Source(), error.Line()});
    } catch (const CCheckError& error) {
        return ToUtf8(error.MessageName());
    } catch (const CFileError&) {
        return "FileError";
    }
}

std::string ErrorTextOf(const std::function<void()>& action)
{
    try {
        action();
        return "";
    } catch (const CException& error) {
        return error.what();
    }
}

CBytes& CBytes::Strings(std::initializer_list<std::string_view> texts)
{
    // The count goes first as a whole int, then each text with its own short length: {"ab"} gives
    // the int 1, the byte 2 and the letters a and b.
    Int(static_cast<int>(texts.size()));
    std::ranges::for_each(texts, [this](std::string_view text) { String(text); });
    return *this;
}

CBytes& CBytes::Doubles(std::initializer_list<double> values)
{
    Int(static_cast<int>(values.size()));
    std::ranges::for_each(values, [this](double value) { Double(value); });
    return *this;
}

CBytes& CBytes::Params(std::string_view name, std::initializer_list<std::string_view> features)
{
    return Small(3).String(name).Small(3).Strings(features).Strings({"Base"}).Int(0).Int(0);
}

CBytes& CBytes::Raw(std::string_view more)
{
    bytes += more;
    return *this;
}

std::string StoreBytes(const std::function<void(CArchive&)>& store)
{
    CMemoryFile file;
    CArchive archive(file, CArchive::TDirection::Storing);
    store(archive);
    // The archive is closed before the bytes are taken, so that nothing it may still hold back is
    // missing from them.
    archive.Close();
    return file.Bytes();
}

void LoadBytes(const std::string& bytes, const std::function<void(CArchive&)>& load)
{
    CMemoryFile file(bytes);
    CArchive archive(file, CArchive::TDirection::Loading);
    load(archive);
    // An exception from the reader leaves before this check, so a test of a broken archive sees
    // that exception alone.
    EXPECT_EQ(archive.BytesLeft(), 0);
}

CXmlText::CXmlText(const std::string& text)
{
    CMemoryFile file(text);
    document.Load(file);
}

std::string CXmlText::Text() const
{
    CMemoryFile file;
    document.Save(file);
    return file.Bytes();
}

void ExpectClose(const std::vector<float>& actual, const std::vector<float>& expected, float tolerance)
{
    // Stops before the loop could index past the shorter vector. ASSERT returns from this function
    // only, and the caller goes on.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t index = 0; index < actual.size(); ++index) {
        // Relative above 1 and absolute below it: at a tolerance of 1e-5, an expected 200 allows
        // 0.002, while 0.01 allows 1e-5.
        const float bound = tolerance * std::max(1.F, std::abs(expected[index]));
        ASSERT_NEAR(actual[index], expected[index], bound) << "at " << index;
    }
}

std::string Replaced(std::string text, std::string_view piece, std::string_view replacement)
{
    // When the piece is absent, find gives npos and replace throws std::out_of_range.
    return text.replace(text.find(piece), piece.size(), replacement);
}

std::string ReplacedEverywhere(std::string text, std::string_view piece, std::string_view replacement)
{
    EXPECT_NE(text.find(piece), std::string::npos) << piece;
    // The search goes on behind the replacement, so a replacement that contains the piece is not
    // replaced again: "a" by "aa" turns "aba" into "aabaa".
    for (auto place = text.find(piece); place != std::string::npos;
         place = text.find(piece, place + replacement.size())) {
        text.replace(place, piece.size(), replacement);
    }
    return text;
}

std::string ReadFile(const CUnicodeString& path)
{
    std::ifstream file(ToUtf8(path), std::ios::binary);
    // The failure is recorded without stopping, and the caller gets an empty string.
    EXPECT_TRUE(file) << "cannot read " << ToUtf8(path);
    return (std::ostringstream() << file.rdbuf()).str();
}

void WriteFile(const CUnicodeString& path, const std::string& bytes)
{
    std::ofstream file(ToUtf8(path), std::ios::binary);
    // Flushing inside the check makes a late write error show here, not unnoticed in the
    // destructor.
    EXPECT_TRUE(file << bytes << std::flush) << "cannot write " << ToUtf8(path);
}

CTempFolder::CTempFolder()
{
    std::string pattern = std::filesystem::temp_directory_path() / "FolionTestXXXXXX";
    // mkdtemp writes the final name over the six X characters, so the path is taken from the
    // pattern only afterwards.
    Require(mkdtemp(pattern.data()) != nullptr, "cannot create {}", pattern);
    path = FromUtf8(pattern);
}

CTempFolder::~CTempFolder()
{
    std::filesystem::remove_all(ToUtf8(path));
}

std::vector<std::string> CTempFolder::List() const
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(ToUtf8(path))) {
        names.push_back(entry.path().filename());
    }
    std::ranges::sort(names);
    return names;
}

CPatternsFolder::CPatternsFolder()
{
    std::filesystem::create_directory(ToUtf8(*this / L""));
    // The variable names the parent folder, not "Folion.Patterns" itself.
    setenv("FOLION_SHARED_DIR", ToUtf8(root.Path()).c_str(), 1);
}

CPatternsFolder::~CPatternsFolder()
{
    // Runs while the folder still exists, because the member root is destroyed only after this
    // body.
    ReleaseModules();
    unsetenv("FOLION_SHARED_DIR");
}

void* CCountingManager::Alloc(std::size_t size)
{
    ++Allocations;
    ++BlocksInUse;
    LargestBlock = std::max(LargestBlock, size);
    return ::operator new(size);
}

void* CFailingManager::Alloc(std::size_t size)
{
    // The refused call is counted too, so exactly one fails: with FailingAllocation at 2, the
    // third call throws and the fourth succeeds. The default of -1 matches no call. BlocksInUse
    // stays as it was, since no block was given out.
    if (Allocations == FailingAllocation) {
        ++Allocations;
        throw std::bad_alloc();
    }
    return CCountingManager::Alloc(size);
}

void CCountingManager::Free(void* block, std::size_t) noexcept
{
    --BlocksInUse;
    ::operator delete(block);
}

} // namespace Testing
