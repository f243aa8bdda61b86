#pragma once

#include "TestSupport.h"

namespace Testing {

using CFields = std::vector<std::string>;

// One case of a reference folder: a table of expected answers beside a model or an image of the same name.
struct CReferenceCase {
    std::string Folder;
    std::string Name;

    // The path of the case's file with that extension, such as ".xml".
    CUnicodeString File(std::string_view extension) const;
    std::string FirstComment() const;
    // The lines of the table that are neither empty nor comments, cut at the tabs.
    std::vector<CFields> Rows() const;
};

// The cases in that folder of $FOLION_REFERENCE_DIR, by default Tests/Reference. A folder without cases gives one
// case without files, which fails.
std::vector<CReferenceCase> FindReferenceCases(const std::string& folder);
// A case of the project's own copy, whatever the environment says.
CReferenceCase OwnReferenceCase(const std::string& folder, const std::string& name);

// Names the tests of INSTANTIATE_TEST_SUITE_P after their cases.
std::string CaseName(const testing::TestParamInfo<CReferenceCase>& info);
void PrintTo(const CReferenceCase& referenceCase, std::ostream* stream);

} // namespace Testing
