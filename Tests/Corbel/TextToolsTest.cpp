/*
 * Checks splitting on a separator, with trimmed pieces and empty ones left out, and the refusal of
 * an empty separator or null text.
 */
#include "TestSupport.h"

#include <Corbel/TextTools.h>

namespace Testing {

TEST(SplitString, GivesTrimmedNonEmptyPieces)
{
    const struct {
        const wchar_t* Text;
        const wchar_t* Separator;
        CArray<CUnicodeString> Pieces;
    } cases[] = {{L";a;; ;b;", L";", {L"a", L"b"}}, {L"", L";", {}}, {L" x y\t", L";", {L"x y"}},
        {L"1; 2;3", L"; ", {L"1", L"2;3"}}};

    // The old content must be replaced, not extended.
    CArray<CUnicodeString> pieces{L"stale"};
    for (const auto& test : cases) {
        Corbel::SplitString(test.Text, test.Separator, pieces);
        EXPECT_EQ(pieces, test.Pieces);
    }
    EXPECT_INTERNAL_ERROR(Corbel::SplitString(L"a", L"", pieces));
    EXPECT_INTERNAL_ERROR(Corbel::SplitString(nullptr, L";", pieces));
}

} // namespace Testing
