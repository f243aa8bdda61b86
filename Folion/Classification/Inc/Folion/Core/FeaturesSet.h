#pragma once

#include <Folion/Objects/Foundation.h>
#include <Toolset/XmlTools.h>

namespace Folion {

class CFeatureInfo;

// The ordered names of the features that a model reads: value i of an object belongs to name i. Names are compared
// exactly. Copies share the names until one of them is changed, so a set and its copies stay on one thread; sets
// that share their names compare at once.
class BSL_EXPORT CFeaturesSet {
public:
    CFeaturesSet();
    CFeaturesSet(std::initializer_list<CUnicodeString> names);
    CFeaturesSet(const CFeaturesSet& other) : names(other.names) {}
    CFeaturesSet& operator=(const CFeaturesSet& other);

    int Size() const { return names->Size(); }
    bool IsEmpty() const { return names->IsEmpty(); }
    const CUnicodeString& operator[](int index) const { return (*names)[index]; }
    CUnicodeString& operator[](int index) { return change()[index]; }
    const CUnicodeString* begin() const { return names->begin(); }
    const CUnicodeString* end() const { return names->end(); }

    // The first index of the name, or NotFound.
    int Find(const CUnicodeString& name) const { return names->Find(name); }
    bool IsSubsetOf(const CFeaturesSet& other) const;
    // The catalogue entry of a name. The first call looks all names up, and an unregistered one is an internal error.
    const CFeatureInfo* GetFeatureInfo(int index) const
    {
        if (infos.IsEmpty()) {
            lookUpInfos();
        }
        return infos[index];
    }
    // A set that shares nothing with this one, and so may go to another thread.
    std::unique_ptr<CFeaturesSet> Duplicate() const;

    // A name may be added twice.
    void Add(const CUnicodeString& name) { change().Add(name); }
    void Add(const CArray<CUnicodeString>& moreNames) { change().Append(moreNames); }
    void DeleteAll() { change().DeleteAll(); }
    void SetBufferSize(int count) { names.CopyOnWrite()->SetBufferSize(count); }
    void Grow(int count) { names.CopyOnWrite()->Grow(count); }

    // The names alone. The archive operators below put a version before them.
    void Serialize(CArchive& archive);
    void Store(CXMLElement& element) const;
    void Load(const CXMLElement& element);

    // The order matters.
    friend bool operator==(const CFeaturesSet& left, const CFeaturesSet& right)
    {
        return left.names == right.names || haveEqualNames(*left.names, *right.names);
    }

private:
    struct CFeaturesNames : CFastObject, CArray<CUnicodeString> {
        CPtr<CFeaturesNames> Duplicate() const { return New<CFeaturesNames>(*this); }
    };

    CPtr<CFeaturesNames> names;
    // Empty, or one entry for each of the present names.
    mutable CFastArray<const CFeatureInfo*, 8> infos;

    CArray<CUnicodeString>& change();
    // Fills the entries of the names, which a features calculator asks for one by one for every object.
    void lookUpInfos() const;
    // Each model compares the set of every object it is given with its own: character by character, since names are
    // short and a call of the library's comparison for each would cost more than the comparing.
    static bool haveEqualNames(const CArray<CUnicodeString>& left, const CArray<CUnicodeString>& right);
};

// For every name of the subset, its index in the set. A name that the set lacks is an internal error.
BSL_EXPORT void CalcIndicesArray(const CFeaturesSet& set, const CFeaturesSet& subset, CArray<int>& indices);

BSL_EXPORT CArchive& operator<<(CArchive& archive, const CFeaturesSet& set);
BSL_EXPORT CArchive& operator>>(CArchive& archive, CFeaturesSet& set);

} // namespace Folion
