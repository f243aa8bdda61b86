#pragma once

#include <Folion/Core/ClassifierParams.h>
#include <Folion/Core/Enumerations.h>
#include <Folion/Core/FloatMatrix.h>
#include <Folion/Core/Messages.h>
#include <Folion/Core/XmlSerializable.h>

// What the models' XML readers and writers are made of. Each Require... raises the module's XML error, with the
// element's path, when what it asks for is missing or malformed.
namespace Folion {

// Raises the module's XML error unless the condition holds. The reason is a pattern for Format.
template<class... Arguments>
void CheckXml(bool condition, const char* reason, const Arguments&... arguments)
{
    if (!condition) [[unlikely]] {
        ThrowCheckError(ERR_FN__CLASSIFICATION_XML_ERROR, {}, reason, {arguments...});
    }
}

[[noreturn]] void ThrowBadAttribute(const CXMLElement& element, std::wstring_view name);

template<class T>
T RequireAttribute(const CXMLElement& element, std::wstring_view name)
{
    T value{};
    if (!element.GetAttributeValue(name, value)) {
        ThrowBadAttribute(element, name);
    }
    return value;
}

// An absent attribute gives the fallback; a malformed one is still an error.
template<class T>
T OptionalAttribute(const CXMLElement& element, std::wstring_view name, const T& fallback)
{
    return element.GetAttribute(name).IsNull() ? fallback : RequireAttribute<T>(element, name);
}

// Writes a number, a bool or an enumeration in its text form.
template<class T>
void SetAttributeValue(CXMLElement& element, std::wstring_view name, const T& value)
{
    element.SetAttribute(name, UnicodeStr(value));
}

// The attribute "Version". Versions above the current one are let through.
int RequireVersion(const CXMLElement& element, int oldest = 0);
void StoreVersion(CXMLElement& element, int version);

CXMLElement RequireChild(const CXMLElement& element, std::wstring_view name);

// When the element holds parameters of its own, a feature set there that differs from the model's replaces it.
void AdoptStoredFeatures(const CXMLElement& element, CClassifierParams& params);

// A vector or a matrix in a child of that name.
CFloatVector RequireVector(const CXMLElement& element, std::wstring_view name);
CFloatMatrix RequireMatrix(const CXMLElement& element, std::wstring_view name);
void AppendVector(CXMLElement& element, std::wstring_view name, const CFloatVector& vector);
void AppendMatrix(CXMLElement& element, std::wstring_view name, const CFloatMatrix& matrix);

// Appends a child and lets the record or polymorphic object store itself there.
template<class Record>
CXMLElement AppendRecord(CXMLElement& element, std::wstring_view name, const Record& record)
{
    CXMLElement child = element.AppendChild(name);
    record.Store(child);
    return child;
}

// Appends a container with one child per record or polymorphic object.
template<class Array>
void AppendRecords(CXMLElement& element, std::wstring_view name, std::wstring_view itemName, const Array& items)
{
    CXMLElement container = element.AppendChild(name);
    for (const auto& item : items) {
        if constexpr (requires { item.Store(container); }) {
            AppendRecord(container, itemName, item);
        } else {
            AppendRecord(container, itemName, *item);
        }
    }
}

// Replaces the items by one for every child of the container, whatever the child's name.
template<class Record>
void LoadRecords(const CXMLElement& container, CArray<Record>& items)
{
    items.DeleteAll();
    for (const CXMLElement& child : container.Children()) {
        items.Add(Record()).Load(child);
    }
}

template<class T>
void LoadRecords(const CXMLElement& container, CArray<CPtr<T>>& items)
{
    items.DeleteAll();
    for (const CXMLElement& child : container.Children()) {
        items.Add(T::Load(child));
    }
}

// A list of texts: one child "Item" each, with the text in the named attribute.
void StoreTexts(CXMLElement& container, std::wstring_view attribute, std::span<const CUnicodeString> texts);
void LoadTexts(const CXMLElement& container, std::wstring_view attribute, CArray<CUnicodeString>& texts);

} // namespace Folion
