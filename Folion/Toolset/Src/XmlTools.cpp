/*
 * Wraps XML elements and attributes with checks that raise an error naming the fault, and converts
 * bit sets and qualities to and from text. The CXMLElement methods test the element, and any name
 * given, before they pass the call on. Attribute text read through GetAttributeValue is unescaped
 * on the way, and LoadBitSet relies on that path to read what StoreBitSet wrote.
 */
#include <Corbel/TextTools.h>
#include <Folion/Objects/Quality.h>
#include <Toolset/XmlTools.h>

using namespace Bsl;

namespace {

constexpr const char* Source = "XmlTools";

struct CEntity {
    wchar_t Character;
    std::wstring_view Text;
};

constexpr CEntity Entities[] = {
    {L'<', L"&lt;"}, {L'>', L"&gt;"}, {L'&', L"&amp;"}, {L'\'', L"&apos;"}, {L'"', L"&quot;"}};

void requireName(std::wstring_view name, int line)
{
    Require(IsValidXmlName(name), {Source, line, "\"{}\" is not a valid XML name"}, name);
}

// Works from left to right and never looks again at what it has produced, so "&amp;lt;" becomes
// "&lt;" and not "<".
CUnicodeString unescape(std::wstring_view text)
{
    CUnicodeString result;
    for (std::size_t at; (at = text.find(L'&')) != std::wstring_view::npos;) {
        result += text.substr(0, at);
        text.remove_prefix(at);
        const auto entity = std::ranges::find_if(Entities, [&](const CEntity& e) { return text.starts_with(e.Text); });
        // An ampersand that starts none of the five entities stands for itself: "a & b" is
        // unchanged, and so is "&#65;".
        const CEntity found = entity != std::end(Entities) ? *entity : CEntity{L'&', L"&"};
        result += found.Character;
        text.remove_prefix(found.Text.size());
    }
    result += text;
    return result;
}

} // namespace

// Each caller passes its own number, which goes into the error and tells which check failed.
void CXMLElement::requireElement(int line) const
{
    Require(!IsNull(), {Source, line, "the element is missing"});
}

CUnicodeString CXMLElement::GetName() const
{
    requireElement(184);
    return element.GetName();
}

CXMLElement CXMLElement::GetChildByName(std::wstring_view name) const
{
    requireName(name, 296);
    requireElement(297);
    return element.GetChildByName(name);
}

CXMLElement CXMLElement::GetFirstChild() const
{
    requireElement(253);
    return element.GetFirstChild();
}

CXMLElement CXMLElement::GetNextSibling() const
{
    requireElement(198);
    return element.GetNextElement();
}

// Walks all the siblings on each call, so the cost grows with the number of children.
int CXMLElement::GetChildrenCount() const
{
    requireElement(267);
    int count = 0;
    for (CXMLElement child = GetFirstChild(); !child.IsNull(); child = child.GetNextSibling()) {
        ++count;
    }
    return count;
}

CXMLElement CXMLElement::AppendChild(std::wstring_view name)
{
    requireName(name, 304);
    requireElement(305);
    const CXMLElement child = element.AppendChild(name);
    // The new child is checked as well, so a caller never receives a null element from here.
    child.requireElement(308);
    return child;
}

int CXMLElement::GetAttributesCount() const
{
    requireElement(205);
    return element.GetAttributesCount();
}

Tessel::CXmlAttribute CXMLElement::GetAttribute(int index) const
{
    requireElement(212);
    return element.GetAttribute(index);
}

Tessel::CXmlAttribute CXMLElement::GetAttribute(std::wstring_view name) const
{
    requireName(name, 220);
    requireElement(221);
    return element.GetAttribute(name);
}

// When the attribute is absent, value keeps what it held before, so a caller may set a default
// first.
bool CXMLElement::GetAttributeValue(std::wstring_view name, CUnicodeString& value) const
{
    const Tessel::CXmlAttribute attribute = GetAttribute(name);
    if (attribute.IsNull()) {
        return false;
    }
    value = GetUnescapedText(attribute);
    return true;
}

void CXMLElement::SetAttribute(std::wstring_view name, std::wstring_view text)
{
    requireName(name, 228);
    requireElement(229);
    element.SetAttribute(name, text);
}

// A colon is not among the allowed characters, so a prefixed name such as "a:b" is refused, as are
// an empty name and one that starts with a digit.
bool IsValidXmlName(std::wstring_view name)
{
    const auto isAllowed = [](wchar_t c) { return IsLetter(c) || IsDigit(c) || c == L'-' || c == L'_' || c == L'.'; };
    return !name.empty() && !IsDigit(name.front()) && std::ranges::all_of(name, isAllowed);
}

CUnicodeString GetAttributeName(const Tessel::CXmlAttribute& attribute)
{
    Require(!attribute.IsNull(), {Source, 158, "the attribute is missing"});
    return attribute.GetName();
}

CUnicodeString GetUnescapedText(const Tessel::CXmlAttribute& attribute)
{
    Require(!attribute.IsNull(), {Source, 165, "the attribute is missing"});
    return unescape(attribute.GetText());
}

CXMLElement SetRootElement(Tessel::CXmlDocument& document, std::wstring_view name)
{
    Require(!name.empty(), {Source, 390, "the root element's name is empty"});
    return document.SetRootElement(name);
}

// A set of 1, 4 and 7 is written as "1, 4, 7". LoadBitSet splits on the same comma and space, so
// the two must change together.
void StoreBitSet(CXMLElement& element, const CDynamicBitSet& set)
{
    CUnicodeString text;
    for (const int index : set.Elements()) {
        text += text.IsEmpty() ? L"" : L", ";
        text += UnicodeStr(index);
    }
    element.SetAttribute(L"Set", text);
}

// The set is emptied first and filled piece by piece. After a false result it may hold part of the
// list: "1, x" fails with 1 already set.
bool LoadBitSet(const CXMLElement& element, CDynamicBitSet& set, int bound)
{
    set.DeleteAll();
    CUnicodeString text;
    if (!element.GetAttributeValue(L"Set", text)) {
        return false;
    }
    CArray<CUnicodeString> pieces;
    Corbel::SplitString(text.Ptr(), L", ", pieces);
    for (const CUnicodeString& piece : pieces) {
        int index = 0;
        if (!Value(piece, index) || index < 0) {
            return false;
        }
        // An index at or past the bound is dropped without failing: with bound 5, "1, 4, 7" gives
        // 1 and 4 and returns true.
        if (index < bound) {
            set.Set(index);
        }
    }
    return true;
}

// On text that is not a number the function returns false and leaves quality as it was.
bool StringToQuality(const CUnicodeString& text, int& quality)
{
    // The infinities are numbers to Value, and FromDouble takes them to the ends of int.
    double value = 0;
    if (!Value(text, value)) {
        return false;
    }
    quality = Folion::CQuality::FromDouble(value).Units();
    return true;
}
