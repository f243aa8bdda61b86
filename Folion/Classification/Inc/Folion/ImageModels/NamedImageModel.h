#pragma once

#include <Folion/Objects/Foundation.h>

namespace Folion {

// The name by which a collection finds an image model, and the bases it was trained on.
class BSL_EXPORT CNamedImageModel {
public:
    const CUnicodeString& GetName() const { return name; }
    CUnicodeString& GetNameRW() { return name; }
    void SetName(const CUnicodeString& newName) { name = newName; }
    const CArray<CUnicodeString>& GetBasesNames() const { return basesNames; }
    CArray<CUnicodeString>& GetBasesNamesRW() { return basesNames; }
    void SetBasesNames(const CArray<CUnicodeString>& names) { basesNames = names; }

protected:
    CNamedImageModel() = default;
    CNamedImageModel(const CUnicodeString& name, const CArray<CUnicodeString>& basesNames) :
        name(name), basesNames(basesNames)
    {}
    ~CNamedImageModel() = default;

    // Both, in this order.
    void SerializeNames(CArchive& archive) { archive.Serialize(name, basesNames); }

    CUnicodeString name;
    CArray<CUnicodeString> basesNames;
};

} // namespace Folion
