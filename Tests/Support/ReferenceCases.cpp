/*
 * Turns a folder of .tsv tables into parameters for tests. The search lists the tables, and each
 * case keeps only its folder and stem, from which paths are built and the table is read anew on
 * every call.
 */
#include "ReferenceCases.h"

#include <filesystem>

namespace Testing {

namespace {

const std::string OwnReferenceFolder = FOLION_TESTS_DIR "/Reference/";

// Inner empty pieces stay, but a trailing separator adds none: "a\t\tb\t" cut at tabs gives "a",
// "" and "b". An empty text gives no pieces.
CFields split(const std::string& text, char separator)
{
    CFields pieces;
    std::istringstream stream(text);
    for (std::string piece; std::getline(stream, piece, separator);) {
        pieces.push_back(piece);
    }
    return pieces;
}

} // namespace

CUnicodeString CReferenceCase::File(std::string_view extension) const
{
    return FromUtf8(Folder + "/" + Name + std::string(extension));
}

std::string CReferenceCase::FirstComment() const
{
    // An empty table has no first line, and at() then throws std::out_of_range.
    return split(ReadFile(File(".tsv")), '\n').at(0);
}

std::vector<CFields> CReferenceCase::Rows() const
{
    std::vector<CFields> rows;
    for (const std::string& line : split(ReadFile(File(".tsv")), '\n')) {
        if (!line.empty() && !line.starts_with('#')) {
            rows.push_back(split(line, '\t'));
        }
    }
    Require(!rows.empty(), "the case {} of {} has no rows", Name, Folder);
    return rows;
}

std::vector<CReferenceCase> FindReferenceCases(const std::string& folder)
{
    const char* root = std::getenv("FOLION_REFERENCE_DIR");
    const std::string path = root != nullptr ? std::string(root) + "/" + folder : OwnReferenceFolder + folder;
    std::vector<CReferenceCase> cases;
    // With an error code, a missing folder gives an empty iteration instead of an exception, and
    // so reaches the placeholder case below.
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(path, ignored)) {
        if (entry.path().extension() == ".tsv") {
            cases.push_back({path, entry.path().stem()});
        }
    }
    if (cases.empty()) {
        cases.push_back({path, "NoCaseWasFound"});
    }
    // The directory is listed in no particular order, so sorting keeps the order of the tests
    // stable.
    std::ranges::sort(cases, {}, &CReferenceCase::Name);
    return cases;
}

CReferenceCase OwnReferenceCase(const std::string& folder, const std::string& name)
{
    return {OwnReferenceFolder + folder, name};
}

std::string CaseName(const testing::TestParamInfo<CReferenceCase>& info)
{
    std::string name = info.param.Name;
    // GoogleTest takes only letters, digits and underscores here: "a-b.c" becomes "a_b_c". Names
    // in one folder must still differ after this.
    std::ranges::replace_if(
        name, [](unsigned char c) { return std::isalnum(c) == 0; }, '_');
    return name;
}

void PrintTo(const CReferenceCase& referenceCase, std::ostream* stream)
{
    *stream << referenceCase.Name;
}

} // namespace Testing
