#pragma once

#include <Folion/Objects/Foundation.h>
#include <Toolset/XmlTools.h>

namespace Folion {

// One class that a model can give: a set of ids or, inverted, every id but those. Ids are compared exactly.
class BSL_EXPORT CClassificationTarget {
public:
    // Accepts no id.
    CClassificationTarget() = default;
    explicit CClassificationTarget(const CArray<CUnicodeString>& ids, bool isInverted = false);
    explicit CClassificationTarget(const CUnicodeString& id, bool isInverted = false);

    // Sorted, none twice.
    const CArray<CUnicodeString>& GetIds() const { return ids; }
    bool IsInverted() const { return isInverted; }
    void Invert() { isInverted = !isInverted; }
    bool IsAssociatedWith(const CUnicodeString& id) const;

    // The ids joined by ";", with "~" in front when inverted.
    CUnicodeString GetDescription() const;
    int HashKey() const { return GetDescription().HashKey(); }
    bool operator==(const CClassificationTarget&) const = default;

    // True when two of the targets accept the same id.
    static bool HasCommonId(const CArray<CClassificationTarget>& targets);

    void Serialize(CArchive& archive);
    // Reads the integer form of old classifiers, whose name tells what the integers mean.
    void LoadFromOldClassifier(CArchive& archive, const CUnicodeString& oldClassifierName);
    void Store(CXMLElement& element) const;
    void Load(const CXMLElement& element);

private:
    CArray<CUnicodeString> ids;
    bool isInverted = false;

    void normalizeIds();
};

// The targets of one model in index order.
class BSL_EXPORT CClassificationTargets : public CArray<CClassificationTarget> {
public:
    using CArray::CArray;

    // The first target that accepts the id, or NotFound.
    int GetTargetIndexAssociatedWith(const CUnicodeString& id) const;
    // True for exactly two targets of which one is the other inverted.
    bool IsBinaryTargetCase() const;

    void Serialize(CArchive& archive) { archive.Serialize(static_cast<CArray&>(*this)); }
};

} // namespace Folion
