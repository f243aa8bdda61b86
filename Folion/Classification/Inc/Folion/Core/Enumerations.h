#pragma once

#include <Folion/Objects/Foundation.h>

// The enumerations whose names serve as target ids and in model files. Their numbers are stored too, and never change.
namespace Folion {

enum class TPageObject { TextObject, Punctuator, Picture, Chart, Garbage, Handwriting, Logo, Seal };
// In text: "double", "uchar" and "char".
enum class TFeatureType { Double, UChar, Char };
enum class TPairClassificationTarget { FirstBetter, SecondBetter };

namespace HieroglyphicModelDefs {

enum class TOrientation { NormalOrUpsidedown, ClockwiseOrCounterclockwise };
enum class TLanguage { ChineseOrJapanese, Korean, Other };
enum class TBuilderResult { CJHieroglyph, KoreanHieroglyph, LetterOrNumber, OverbuildOrUnderbuild, Other };

// The hidden variables of the hieroglyphic plate models.
BSL_EXPORT extern const wchar_t* const IsCJKVariableName;
BSL_EXPORT extern const wchar_t* const FeaturesParentVariableName;
BSL_EXPORT extern const wchar_t* const BuilderResultVariableName;
BSL_EXPORT extern const wchar_t* const LanguageVariableName;
BSL_EXPORT extern const wchar_t* const OrientationVariableName;

} // namespace HieroglyphicModelDefs

namespace CjkWordsBuilderSeedsModelDefs {
enum class TSeedType { Seed, HorzSeed, VertSeed, Other };
}

namespace CjkWordFragmentsModel {
enum class TWordFragmentType { HorzWord, VertWord, Hieroglyph, Punctuator, Other };
}

// The text table of each enumeration.
BSL_EXPORT std::span<const CEnumName> EnumNames(TPageObject);
BSL_EXPORT std::span<const CEnumName> EnumNames(TFeatureType);
BSL_EXPORT std::span<const CEnumName> EnumNames(TPairClassificationTarget);
BSL_EXPORT std::span<const CEnumName> EnumNames(HieroglyphicModelDefs::TOrientation);
BSL_EXPORT std::span<const CEnumName> EnumNames(HieroglyphicModelDefs::TLanguage);
BSL_EXPORT std::span<const CEnumName> EnumNames(HieroglyphicModelDefs::TBuilderResult);
BSL_EXPORT std::span<const CEnumName> EnumNames(CjkWordsBuilderSeedsModelDefs::TSeedType);
BSL_EXPORT std::span<const CEnumName> EnumNames(CjkWordFragmentsModel::TWordFragmentType);

} // namespace Folion

namespace Bsl {

template<class T>
concept FolionEnum = requires(T value)
{
    Folion::EnumNames(value);
};

// A value without a name is an internal error.
template<FolionEnum T>
CUnicodeString UnicodeStr(T value)
{
    return EnumToText(Folion::EnumNames(value), static_cast<int>(value));
}

// Without regard to case. False, with the value unchanged, when the text is no name of the enumeration.
template<FolionEnum T>
bool Value(const CUnicodeString& text, T& value)
{
    return TextToEnum(Folion::EnumNames(T{}), text, value);
}

} // namespace Bsl
