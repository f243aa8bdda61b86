/*
 * Reads and writes the common parts of model XML: versions, vectors, matrices, texts and class
 * names. The readers look up a child or an attribute and turn a failure into an error that carries
 * the element's path. Most of these pass through throwXmlError, while a missing external name
 * raises an internal error instead. The writers produce the layout that the matching readers
 * expect.
 */
#include "ModelXml.h"

namespace Folion {

namespace {

[[noreturn]] void throwXmlError(const CXMLElement& element, const char* reason, CFormatArguments arguments)
{
    // The reason is formatted first and then put into the outer pattern, giving for example "the
    // version 1 is below 2 (at ...)".
    ThrowCheckError(ERR_FN__CLASSIFICATION_XML_ERROR, {}, "{} (at {})", {Format(reason, arguments), element.GetPath()});
}

} // namespace

void ThrowBadAttribute(const CXMLElement& element, std::wstring_view name)
{
    // Reading the attribute as text tells the two cases apart: if that works, the attribute exists
    // and its value was malformed.
    if (CUnicodeString text; element.GetAttributeValue(name, text)) {
        throwXmlError(element, "the attribute {} cannot be \"{}\"", {name, text});
    }
    throwXmlError(element, "the attribute {} is missing", {name});
}

int RequireVersion(const CXMLElement& element, int oldest)
{
    const int version = RequireAttribute<int>(element, L"Version");
    if (version < oldest) {
        throwXmlError(element, "the version {} is below {}", {version, oldest});
    }
    return version;
}

void StoreVersion(CXMLElement& element, int version)
{
    SetAttributeValue(element, L"Version", version);
}

CXMLElement RequireChild(const CXMLElement& element, std::wstring_view name)
{
    const CXMLElement child = element.GetChildByName(name);
    if (child.IsNull()) {
        throwXmlError(element, "the element {} is missing", {name});
    }
    return child;
}

void AdoptStoredFeatures(const CXMLElement& element, CClassifierParams& params)
{
    if (const CXMLElement child = element.GetChildByName(L"ClassifierParams"); !child.IsNull()) {
        CClassifierParams stored;
        stored.Load(child);
        // Only the feature set is taken over; the other stored parameters are dropped.
        if (stored.FeaturesSet != params.FeaturesSet) {
            params.FeaturesSet = stored.FeaturesSet;
        }
    }
}

CFloatVector RequireVector(const CXMLElement& element, std::wstring_view name)
{
    // The numbers are in the child's attribute "Value", so an error about them gives the child's
    // path.
    return RequireAttribute<CFloatVector>(RequireChild(element, name), L"Value");
}

CFloatMatrix RequireMatrix(const CXMLElement& element, std::wstring_view name)
{
    const CXMLElement child = RequireChild(element, name);
    CFloatMatrix matrix;
    // LoadMatrix reports only success or failure, so one message covers all its causes.
    if (!LoadMatrix(child, matrix)) {
        throwXmlError(child, "the matrix has no rows, or a row that is short or holds a bad number", {});
    }
    return matrix;
}

void AppendVector(CXMLElement& element, std::wstring_view name, const CFloatVector& vector)
{
    CXMLElement child = element.AppendChild(name);
    StoreVector(child, vector);
}

void AppendMatrix(CXMLElement& element, std::wstring_view name, const CFloatMatrix& matrix)
{
    CXMLElement child = element.AppendChild(name);
    StoreMatrix(child, matrix);
}

void StoreTexts(CXMLElement& container, std::wstring_view attribute, std::span<const CUnicodeString> texts)
{
    for (const CUnicodeString& text : texts) {
        container.AppendChild(L"Item").SetAttribute(attribute, text);
    }
}

void LoadTexts(const CXMLElement& container, std::wstring_view attribute, CArray<CUnicodeString>& texts)
{
    // The old texts go first, so an error at a later child leaves the list partly filled. Child
    // names are not checked.
    texts.DeleteAll();
    for (const CXMLElement& child : container.Children()) {
        texts.Add(RequireAttribute<CUnicodeString>(child, attribute));
    }
}

void StoreExternalName(CXMLElement& element, const IObject& object)
{
    element.SetAttribute(L"ExternalName", GetObjectClassName(object));
}

CUnicodeString LoadExternalName(const CXMLElement& element)
{
    const Tessel::CXmlAttribute attribute = element.GetAttribute(L"ExternalName");
    if (attribute.IsNull()) {
        ThrowInternalError({"XmlTools", 165, "the attribute ExternalName is missing (at {})"}, {element.GetPath()});
    }
    return GetUnescapedText(attribute);
}

} // namespace Folion
