/*
 * Decides which ids a classification target covers. A target is a list of ids plus a flag that
 * turns the list into its complement, and both membership tests and comparisons of targets count
 * on the list being sorted and free of duplicates. normalizeIds sets up that order after
 * construction from a list, a load from XML and a load of the old archive form, in which numbers
 * become ids through a name table picked by the classifier's name. The target list at the end
 * searches such targets and recognises a pair of exact opposites.
 */
#include "ModelXml.h"

#include <Corbel/TextTools.h>
#include <Folion/Core/ClassificationTarget.h>

namespace Folion {

namespace {

constexpr const char* Source = "ClassificationTarget";
constexpr int CurrentVersion = 1;
constexpr wchar_t InversionMark = L'~';
constexpr const wchar_t* IdSeparator = L";";

constexpr CEnumName ScriptNames[] = {{-1, L"Unknown"}, {0, L"Latin"}, {1, L"Cyrillic"}, {2, L"Greek"}, {3, L"Armenian"},
    {4, L"Japanese"}, {5, L"Chinese"}, {6, L"Korean"}, {7, L"Thai"}, {8, L"Hebrew"}, {9, L"Arabic"},
    {10, L"Vietnamese"}, {11, L"Georgian"}, {12, L"Burmese"}, {13, L"Bangla"}, {14, L"Universal"}};

constexpr CEnumName BooleanTargetNames[] = {{1, L"true"}, {0, L"false"}};

// What the integer targets of an old classifier stand for.
std::span<const CEnumName> oldTargetNames(const CUnicodeString& classifier)
{
    const auto isOneOf = [&](std::initializer_list<std::wstring_view> names) {
        return std::ranges::count(names, classifier.View()) != 0;
    };
    // Each group of classifiers has its own table, so one number can mean different ids: 2 is
    // Picture for Pictures.PictureVsText but Greek for TextGraphicsTypeDetection.Thai.
    if (isOneOf({L"Burmese.Punctuation", L"Burmese.TextObject", L"Pictures.PictureDescriptive",
            L"Pictures.PictureVsText"})) {
        return EnumNames(TPageObject{});
    }
    if (isOneOf({L"", L"TextGraphicsTypeDetection.Arabic", L"TextGraphicsTypeDetection.CJKLines",
            L"TextGraphicsTypeDetection.Thai", L"TextGraphicsTypeDetection.Vietnamese"})) {
        return ScriptNames;
    }
    if (isOneOf({L"Seeds", L"SeedsLowRes"})) {
        return EnumNames(CjkWordsBuilderSeedsModelDefs::TSeedType{});
    }
    if (isOneOf({L"HorzWords", L"HorzWordsLowRes", L"VertWords", L"VertWordsLowRes", L"Punctuation", L"Symbols"})) {
        return EnumNames(CjkWordFragmentsModel::TWordFragmentType{});
    }
    // One name is left at this point. Any other is an error, since its numbers would otherwise be
    // read with the wrong table.
    Require(classifier == L"HieroglyphsFast", {Source, 179, "no old classifier is named \"{}\""}, classifier);
    return BooleanTargetNames;
}

} // namespace

CClassificationTarget::CClassificationTarget(const CArray<CUnicodeString>& ids, bool isInverted) :
    ids(ids), isInverted(isInverted)
{
    normalizeIds();
}

// A single id is already sorted and unique, so normalizeIds is not needed here.
CClassificationTarget::CClassificationTarget(const CUnicodeString& id, bool isInverted) :
    ids{id}, isInverted(isInverted)
{}

void CClassificationTarget::normalizeIds()
{
    // std::unique drops only neighbouring equals, so the sort has to come first: b, a, b becomes
    // a, b, b and then a, b.
    std::sort(ids.begin(), ids.end());
    ids.SetSize(static_cast<int>(std::unique(ids.begin(), ids.end()) - ids.begin()));
}

bool CClassificationTarget::IsAssociatedWith(const CUnicodeString& id) const
{
    // The comparison with the flag acts as an exclusive or. With the id a and the flag set, a is
    // found and gives false, while b is not found and gives true.
    return std::binary_search(ids.begin(), ids.end(), id) != isInverted;
}

CUnicodeString CClassificationTarget::GetDescription() const
{
    CUnicodeString description;
    // An inverted target of a and b reads "~a;b". Load takes this text apart again, so the mark
    // and the separator are part of the stored format.
    if (isInverted) {
        description += InversionMark;
    }
    for (int i = 0; i < ids.Size(); ++i) {
        description += i > 0 ? IdSeparator : L"";
        description += ids[i];
    }
    return description;
}

// Tells whether some id would be accepted by two of the targets. Plain ids are pooled and searched
// for repeats, then tested against the one inverted target, if there is one.
bool CClassificationTarget::HasCommonId(const CArray<CClassificationTarget>& targets)
{
    const CClassificationTarget* inverted = nullptr;
    CArray<CUnicodeString> plainIds;
    for (const CClassificationTarget& target : targets) {
        if (!target.isInverted) {
            plainIds.Append(target.ids);
        } else if (std::exchange(inverted, &target) != nullptr) {
            // Two complements of finite lists always overlap: ~a and ~b both accept c. A second
            // inverted target therefore settles the answer.
            return true;
        }
    }
    // Sorting brings equal ids from different targets next to each other, which is where
    // adjacent_find looks for them.
    std::sort(plainIds.begin(), plainIds.end());
    const auto isAcceptedByInverted = [&](const CUnicodeString& id) { return inverted->IsAssociatedWith(id); };
    return std::ranges::adjacent_find(plainIds) != plainIds.end()
        || (inverted != nullptr && std::ranges::any_of(plainIds, isAcceptedByInverted));
}

void CClassificationTarget::Serialize(CArchive& archive)
{
    archive.SerializeVersion(CurrentVersion, 1);
    archive.Serialize(ids, isInverted);
}

// Turns the set bits of an old record into ids. For TextGraphicsTypeDetection.Thai, bits 0 and 2
// give Latin and Greek, which are then sorted to Greek, Latin. The reads must follow the stored
// order: version, bits, flag, description.
void CClassificationTarget::LoadFromOldClassifier(CArchive& archive, const CUnicodeString& oldClassifierName)
{
    Require(archive.IsLoading(), "the old form of a target cannot be stored");
    archive.SerializeVersion(0);
    const auto values = archive.Read<CDynamicBitSet>();
    const std::span<const CEnumName> names = oldTargetNames(oldClassifierName);
    ids.DeleteAll();
    for (const int value : values.Elements()) {
        ids.Add(EnumToText(names, value));
    }
    normalizeIds();
    archive >> isInverted;
    archive.Read<CUnicodeString>(); // The description, which follows from the ids.
}

void CClassificationTarget::Store(CXMLElement& element) const
{
    StoreVersion(element, CurrentVersion);
    element.SetAttribute(L"Description", GetDescription());
    SetAttributeValue(element, L"IsInverted", isInverted);
}

void CClassificationTarget::Load(const CXMLElement& element)
{
    if (int version = 0; !element.GetAttributeValue(L"Version", version)) {
        ThrowInternalError({Source, 131, "the target has no integer Version (at {})"}, {element.GetPath()});
    }
    RequireVersion(element);
    const auto description = RequireAttribute<CUnicodeString>(element, L"Description");
    isInverted = RequireAttribute<bool>(element, L"IsInverted");
    // The flag comes from its own attribute, so the mark is merely stepped over; left in place, it
    // would become part of the first id.
    const int markLength = description.View().starts_with(InversionMark) ? 1 : 0;
    Corbel::SplitString(description.Ptr() + markLength, IdSeparator, ids);
    normalizeIds();
}

// When several targets accept the id, the first in the list wins.
int CClassificationTargets::GetTargetIndexAssociatedWith(const CUnicodeString& id) const
{
    const auto found = std::find_if(begin(), end(), [&](const auto& target) { return target.IsAssociatedWith(id); });
    return found == end() ? NotFound : static_cast<int>(found - begin());
}

bool CClassificationTargets::IsBinaryTargetCase() const
{
    // True for a pair such as "a;b" and "~a;b", where each id belongs to exactly one of the two.
    // Comparing the lists directly works because both are kept in the same order.
    return Size() == 2 && First().IsInverted() != Last().IsInverted() && First().GetIds() == Last().GetIds();
}

} // namespace Folion
