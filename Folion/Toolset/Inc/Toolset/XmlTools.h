#pragma once

#include <Basalt/BitSet.h>
#include <Basalt/Conversions.h>
#include <Tessel/Xml.h>

#include <iterator>

// A checked handle to an element of an XML document, through which every model reads and writes. It is valid as long
// as the document, and like it serves one thread at a time. Using a null handle or a name that is not a valid XML
// name is an internal error; a missing attribute or child is not, and is for the reader to judge.
class BSL_EXPORT CXMLElement {
public:
    class CChildren;

    CXMLElement() = default;
    CXMLElement(Tessel::CXmlElement element) : element(element) {}

    bool IsNull() const { return element.IsNull(); }
    Bsl::CUnicodeString GetName() const;
    // Where the element stands in its document, for diagnostics.
    Bsl::CUnicodeString GetPath() const { return element.GetPath(); }

    // Each gives the null handle when there is no such element.
    CXMLElement GetChildByName(std::wstring_view name) const;
    CXMLElement GetFirstChild() const;
    CXMLElement GetNextSibling() const;
    int GetChildrenCount() const;
    // All child elements in document order, for a range-based loop.
    CChildren Children() const;
    CXMLElement AppendChild(std::wstring_view name);

    int GetAttributesCount() const;
    // Each gives the null handle when there is no such attribute.
    Tessel::CXmlAttribute GetAttribute(int index) const;
    Tessel::CXmlAttribute GetAttribute(std::wstring_view name) const;
    // False, with the value unchanged, when the attribute is absent or Bsl::Value cannot read its text as a T.
    template<class T>
    bool GetAttributeValue(std::wstring_view name, T& value) const
    {
        Bsl::CUnicodeString text;
        return GetAttributeValue(name, text) && Value(text, value);
    }
    bool GetAttributeValue(std::wstring_view name, Bsl::CUnicodeString& value) const;
    // Sets or replaces the attribute. The text reads back as it is given.
    void SetAttribute(std::wstring_view name, std::wstring_view text);

private:
    Tessel::CXmlElement element;

    void requireElement(int line) const;
};

// The child elements of Children(), for a range-based loop.
class CXMLElement::CChildren {
public:
    explicit CChildren(CXMLElement first) : current(first) {}

    CChildren begin() const { return *this; }
    std::default_sentinel_t end() const { return {}; }
    const CXMLElement& operator*() const { return current; }
    void operator++() { current = current.GetNextSibling(); }
    bool operator==(std::default_sentinel_t) const { return current.IsNull(); }

private:
    CXMLElement current;
};

inline CXMLElement::CChildren CXMLElement::Children() const
{
    return CChildren(GetFirstChild());
}

// Letters, digits and "-_.", not empty and not starting with a digit.
BSL_EXPORT bool IsValidXmlName(std::wstring_view name);

// A null attribute is an internal error.
BSL_EXPORT Bsl::CUnicodeString GetAttributeName(const Tessel::CXmlAttribute& attribute);
// The text with each of the five named entities replaced, once, by its character.
BSL_EXPORT Bsl::CUnicodeString GetUnescapedText(const Tessel::CXmlAttribute& attribute);

// Starts the document anew with a root element of that name.
BSL_EXPORT CXMLElement SetRootElement(Tessel::CXmlDocument& document, std::wstring_view name);

// The attribute "Set": the elements in ascending order, joined by ", ". Loading gives false when the attribute is
// absent or a piece is not an index; the set then holds the pieces before it. Indices at or above the bound are read
// but not kept, so that a short text cannot ask for a set of any size.
void StoreBitSet(CXMLElement& element, const Bsl::CDynamicBitSet& set);
bool LoadBitSet(const CXMLElement& element, Bsl::CDynamicBitSet& set, int bound);

// Reads a fraction of 1 as units of 1/1024. "+inf" and "-inf" give the ends of int.
bool StringToQuality(const Bsl::CUnicodeString& text, int& quality);
