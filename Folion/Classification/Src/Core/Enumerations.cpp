/*
 * Ties enumeration values to the texts that stand for them, and defines the names of the
 * hieroglyphic model's variables. Each EnumNames overload is picked by the type of its unnamed
 * argument, whose value is ignored, and returns a view of a table with static storage, so the view
 * stays valid after the call.
 */
#include <Folion/Core/Enumerations.h>

namespace Folion {

const wchar_t* const HieroglyphicModelDefs::IsCJKVariableName = L"IsCJK";
const wchar_t* const HieroglyphicModelDefs::FeaturesParentVariableName = L"FeaturesParent";
const wchar_t* const HieroglyphicModelDefs::BuilderResultVariableName = L"BuilderResult";
const wchar_t* const HieroglyphicModelDefs::LanguageVariableName = L"Language";
const wchar_t* const HieroglyphicModelDefs::OrientationVariableName = L"Orientation";

std::span<const CEnumName> EnumNames(TPageObject)
{
    // Entries carry their value explicitly, and 7 stands before 6 here, so a position in the table
    // must not be taken for the value.
    static constexpr CEnumName names[] = {{0, L"TextObject"}, {1, L"Punctuator"}, {2, L"Picture"}, {3, L"Chart"},
        {4, L"Garbage"}, {5, L"Handwriting"}, {7, L"Seal"}, {6, L"Logo"}};
    return names;
}

std::span<const CEnumName> EnumNames(TFeatureType)
{
    static constexpr CEnumName names[] = {{0, L"double"}, {1, L"uchar"}, {2, L"char"}};
    return names;
}

std::span<const CEnumName> EnumNames(TPairClassificationTarget)
{
    static constexpr CEnumName names[] = {{0, L"FirstBetter"}, {1, L"SecondBetter"}};
    return names;
}

std::span<const CEnumName> EnumNames(HieroglyphicModelDefs::TOrientation)
{
    static constexpr CEnumName names[] = {{0, L"NormalOrUpsidedown"}, {1, L"ClockwiseOrCounterclockwise"}};
    return names;
}

std::span<const CEnumName> EnumNames(HieroglyphicModelDefs::TLanguage)
{
    static constexpr CEnumName names[] = {{0, L"ChineseOrJapanese"}, {1, L"Korean"}, {2, L"Other"}};
    return names;
}

std::span<const CEnumName> EnumNames(HieroglyphicModelDefs::TBuilderResult)
{
    static constexpr CEnumName names[] = {{0, L"CJHieroglyph"}, {1, L"KoreanHieroglyph"}, {2, L"LetterOrNumber"},
        {3, L"OverbuildOrUnderbuild"}, {4, L"Other"}};
    return names;
}

// Old Seeds and SeedsLowRes targets are also read through this table, where bit 1 becomes the id
// HorzSeed. Renaming an entry would change the ids such targets load with.
std::span<const CEnumName> EnumNames(CjkWordsBuilderSeedsModelDefs::TSeedType)
{
    static constexpr CEnumName names[] = {{0, L"Seed"}, {1, L"HorzSeed"}, {2, L"VertSeed"}, {3, L"Other"}};
    return names;
}

// Serves old targets too, among them those of HorzWords, Punctuation and Symbols: bit 3 there
// becomes the id Punctuator.
std::span<const CEnumName> EnumNames(CjkWordFragmentsModel::TWordFragmentType)
{
    static constexpr CEnumName names[] = {
        {0, L"HorzWord"}, {1, L"VertWord"}, {2, L"Hieroglyph"}, {3, L"Punctuator"}, {4, L"Other"}};
    return names;
}

} // namespace Folion
