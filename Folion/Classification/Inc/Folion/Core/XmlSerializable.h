#pragma once

#include <Folion/Objects/Foundation.h>
#include <Toolset/XmlTools.h>

namespace Folion {

// The attribute "ExternalName", which holds the registered class name of the object that an element describes.
// A missing attribute is an internal error.
BSL_EXPORT void StoreExternalName(CXMLElement& element, const IObject& object);
BSL_EXPORT CUnicodeString LoadExternalName(const CXMLElement& element);

// The XML form of a polymorphic member of a model. The interface T derives from IXmlSerializable<T>.
template<class T>
struct BSL_EXPORT IXmlSerializable : virtual IObject {
    // Writes the class name, then whatever the class writes, onto the element.
    void Store(CXMLElement& element) const
    {
        StoreExternalName(element, *this);
        DoStore(element);
    }

    // Creates the object that the element names. One that is not a T is an internal error.
    static CPtr<T> Load(const CXMLElement& element)
    {
        const CUnicodeString className = LoadExternalName(element);
        CPtr<T> object = CreateObject<T>(className);
        WithContext([&] { static_cast<IXmlSerializable&>(*object).DoLoad(element); }, "{}", className);
        return object;
    }

protected:
    virtual void DoStore(CXMLElement& element) const = 0;
    virtual void DoLoad(const CXMLElement& element) = 0;
};

} // namespace Folion
