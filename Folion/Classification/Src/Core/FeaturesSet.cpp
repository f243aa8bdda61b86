/*
 * Maintains an ordered list of feature names and, on demand, the catalogue entries behind them.
 * Copies share one name list until one of them changes it, and the entries are a cache that every
 * change of names has to drop. The stream operators put a version before the names, whereas
 * Serialize handles the names alone, so the two forms are not interchangeable.
 */
#include "ModelXml.h"

#include <Folion/Core/FeatureInfo.h>
#include <Folion/Core/FeaturesSet.h>

namespace Folion {

namespace {

constexpr int CurrentVersion = 3;
// Its names are no longer those of the catalogue, and are skipped.
constexpr int ObsoleteNamesVersion = 2;

} // namespace

CFeaturesSet::CFeaturesSet() : names(New<CFeaturesNames>()) {}

CFeaturesSet::CFeaturesSet(std::initializer_list<CUnicodeString> names) : CFeaturesSet()
{
    change() = names;
}

CFeaturesSet& CFeaturesSet::operator=(const CFeaturesSet& other)
{
    // Just the shared list is taken over. The cached entries belonged to the old names and are
    // looked up again when needed.
    names = other.names;
    infos.DeleteAll();
    return *this;
}

// The way to modify the names: it drops the cached entries and separates the list from other sets
// that share it. Writing past it would leave stale entries behind.
CArray<CUnicodeString>& CFeaturesSet::change()
{
    infos.DeleteAll();
    return *names.CopyOnWrite();
}

bool CFeaturesSet::haveEqualNames(const CArray<CUnicodeString>& left, const CArray<CUnicodeString>& right)
{
    const auto isEqual = [](std::wstring_view first, std::wstring_view second) {
        if (first.size() != second.size()) {
            return false;
        }
        for (std::size_t index = 0; index < first.size(); ++index) {
            if (first[index] != second[index]) {
                return false;
            }
        }
        return true;
    };
    return left.Size() == right.Size()
        && std::equal(
            left.begin(), left.end(), right.begin(), [&](const CUnicodeString& first, const CUnicodeString& second) {
                return isEqual(first.View(), second.View());
            });
}

bool CFeaturesSet::IsSubsetOf(const CFeaturesSet& other) const
{
    // Sets that share one list are settled without a search for each name.
    return names == other.names
        || std::all_of(begin(), end(), [&](const CUnicodeString& name) { return other.names->Has(name); });
}

// Fills the cache in the order of the names, so entry i describes name i.
void CFeaturesSet::lookUpInfos() const
{
    // Declared before the new array, so the switch covers its allocation and is still in force if
    // it is destroyed early.
    const CMemoryManagerSwitcher defaultAllocation(nullptr);
    decltype(infos) found;
    found.Grow(Size());
    for (const CUnicodeString& name : *this) {
        const auto* info = CFeatureInfo::GetMap().Lookup(name);
        Require(info != nullptr, "no feature is named \"{}\"", name);
        found.Add(*info);
    }
    // Stored only when complete: an unknown name fails above and leaves the cache as it was.
    infos = std::move(found);
}

std::unique_ptr<CFeaturesSet> CFeaturesSet::Duplicate() const
{
    auto copy = std::make_unique<CFeaturesSet>();
    // Adds the names to a fresh list instead of assigning the set, so the copy does not share its
    // list with this one.
    copy->Add(*names);
    return copy;
}

void CFeaturesSet::Serialize(CArchive& archive)
{
    if (archive.IsStoring()) {
        archive << *names;
    } else {
        archive >> change();
    }
}

void CFeaturesSet::Store(CXMLElement& element) const
{
    StoreTexts(element, L"CompactName", {begin(), end()});
}

void CFeaturesSet::Load(const CXMLElement& element)
{
    LoadTexts(element, L"CompactName", change());
}

// Maps each name of the subset to its position in the set, in the subset's order: for the set A,
// B, C and the subset C, A the result is 2, 0.
void CalcIndicesArray(const CFeaturesSet& set, const CFeaturesSet& subset, CArray<int>& indices)
{
    indices.DeleteAll();
    indices.SetBufferSize(subset.Size());
    for (const CUnicodeString& name : subset) {
        const int index = set.Find(name);
        Require(index != NotFound, "the feature \"{}\" is not in the set", name);
        indices.Add(index);
    }
}

CArchive& operator<<(CArchive& archive, const CFeaturesSet& set)
{
    archive.WriteSmallValue(CurrentVersion);
    // Storing only reads the names, so casting away const changes nothing.
    const_cast<CFeaturesSet&>(set).Serialize(archive);
    return archive;
}

CArchive& operator>>(CArchive& archive, CFeaturesSet& set)
{
    const int version = archive.SerializeVersion(CurrentVersion, INT_MIN);
    if (version < ObsoleteNamesVersion) {
        archive.Fail(ERR_BAD_ARCHIVE_VERSION, "a feature set of version {} is too old", {version});
    }
    if (version == ObsoleteNamesVersion) {
        const int count = archive.ReadSmallValue();
        archive.CheckCount(count);
        // The names are read and dropped to bring the archive to whatever follows the set.
        for (int i = 0; i < count; ++i) {
            archive.Read<CUnicodeString>();
        }
    } else {
        set.Serialize(archive);
    }
    return archive;
}

} // namespace Folion
