/*
 * Implements the element and attribute handles, each a bare pointer into a pugixml tree that it
 * does not own. Reading through a null handle gives an empty name, text or path, or another null
 * handle, because pugixml treats null nodes that way. AppendChild and SetAttribute instead refuse
 * a null element, and they check names, text and depth before they touch the tree, so a refused
 * call changes nothing.
 */
#include "XmlGrammar.h"

#include <Basalt/Archive.h>
#include <Tessel/Xml.h>

#include <pugixml.hpp>

namespace Tessel {

using namespace Bsl;

namespace {

// The cast cannot verify its argument: the pointer must come from internal_object of a node, and
// for asAttribute from that of an attribute.
pugi::xml_node asNode(void* node)
{
    return pugi::xml_node(static_cast<pugi::xml_node_struct*>(node));
}

pugi::xml_attribute asAttribute(void* node)
{
    return pugi::xml_attribute(static_cast<pugi::xml_attribute_struct*>(node));
}

// Skips text and other nodes that are not elements; null when no element follows.
void* firstElementFrom(pugi::xml_node node)
{
    while (node && node.type() != pugi::node_element) {
        node = node.next_sibling();
    }
    return node.internal_object();
}

// Counts the node itself and its element ancestors: 1 for the root, 3 for its grandchild, 0 for
// the document node.
int depthOf(pugi::xml_node node)
{
    int depth = 0;
    for (; node.type() == pugi::node_element; node = node.parent()) {
        ++depth;
    }
    return depth;
}

// The number counts siblings of the same name from 1 and appears only when there are several:
// children a, b, a give /a[1], /b and /a[2].
std::string pathStep(pugi::xml_node node)
{
    int number = 1;
    for (pugi::xml_node other = node; (other = other.previous_sibling(node.name()));) {
        ++number;
    }
    const bool hasNamesakes = number > 1 || node.next_sibling(node.name());
    return hasNamesakes ? Format("/{}[{}]", {node.name(), number}) : Format("/{}", {node.name()});
}

std::string checkedName(std::wstring_view name)
{
    Require(IsXmlName(name), "\"{}\" is not an XML name", name);
    return ToUtf8(name);
}

// Both tables share one order: the apostrophe is at index 3 of special, and its entity is at index
// 3 of entities. A new character must be added at the same place in both.
std::string withEntities(std::string_view text)
{
    constexpr std::string_view special = "<>&'\"";
    constexpr std::string_view entities[] = {"&lt;", "&gt;", "&amp;", "&apos;", "&quot;"};
    std::string result;
    for (std::size_t at; (at = text.find_first_of(special)) != std::string_view::npos; text.remove_prefix(at + 1)) {
        result.append(text.substr(0, at)).append(entities[special.find(text[at])]);
    }
    return result.append(text);
}

// pugixml tells of exhausted memory by an empty result.
void checkAllocation(bool isSuccess)
{
    if (!isSuccess) {
        throw std::bad_alloc();
    }
}

} // namespace

CUnicodeString CXmlAttribute::GetName() const
{
    return FromUtf8(asAttribute(node).name());
}

// The text comes back with entities, while SetAttribute takes it plain. Passing this result to
// SetAttribute would escape an ampersand a second time on saving.
CUnicodeString CXmlAttribute::GetText() const
{
    return FromUtf8(withEntities(asAttribute(node).value()));
}

CXmlAttribute CXmlAttribute::GetNextAttribute() const
{
    return CXmlAttribute(asAttribute(node).next_attribute().internal_object());
}

CUnicodeString CXmlElement::GetName() const
{
    return FromUtf8(asNode(node).name());
}

CUnicodeString CXmlElement::GetPath() const
{
    std::string path;
    // Climbs from the element to the root, so each step goes in front of those already found.
    for (pugi::xml_node step = asNode(node); step.type() == pugi::node_element; step = step.parent()) {
        path.insert(0, pathStep(step));
    }
    return FromUtf8(path);
}

CXmlElement CXmlElement::GetChildByName(std::wstring_view name) const
{
    return CXmlElement(asNode(node).child(ToUtf8(name).c_str()).internal_object());
}

CXmlElement CXmlElement::GetFirstChild() const
{
    return CXmlElement(firstElementFrom(asNode(node).first_child()));
}

CXmlElement CXmlElement::GetNextElement() const
{
    return CXmlElement(firstElementFrom(asNode(node).next_sibling()));
}

CXmlElement CXmlElement::AppendChild(std::wstring_view name)
{
    Require(!IsNull(), "the element is null");
    Require(depthOf(asNode(node)) < MaxNestingDepth, "elements nest deeper than {}", MaxNestingDepth);
    const std::string bytes = checkedName(name);
    const pugi::xml_node child = asNode(node).append_child(bytes.c_str());
    // A null node and a node whose name could not be stored both have an empty name. As
    // checkedName refuses empty names, this one comparison detects both failures.
    checkAllocation(child.name() == bytes);
    return CXmlElement(child.internal_object());
}

int CXmlElement::GetAttributesCount() const
{
    return static_cast<int>(std::distance(asNode(node).attributes_begin(), asNode(node).attributes_end()));
}

// Walks the list from its start; a negative index or one past the end gives a null attribute.
CXmlAttribute CXmlElement::GetAttribute(int index) const
{
    pugi::xml_attribute attribute = index < 0 ? pugi::xml_attribute() : asNode(node).first_attribute();
    for (; attribute && index > 0; --index) {
        attribute = attribute.next_attribute();
    }
    return CXmlAttribute(attribute.internal_object());
}

CXmlAttribute CXmlElement::GetAttribute(std::wstring_view name) const
{
    return CXmlAttribute(asNode(node).attribute(ToUtf8(name).c_str()).internal_object());
}

void CXmlElement::SetAttribute(std::wstring_view name, std::wstring_view text)
{
    Require(!IsNull(), "the element is null");
    // The check also refuses the null character, at which c_str below would cut the text short.
    Require(IsXmlText(text), "the text of the attribute {} has a character that XML cannot carry", name);
    const std::string bytes = checkedName(name);
    // An existing attribute is reused, so an element cannot get the same name twice, which Load
    // would refuse.
    pugi::xml_attribute attribute = asNode(node).attribute(bytes.c_str());
    if (!attribute) {
        attribute = asNode(node).append_attribute(bytes.c_str());
    }
    checkAllocation(attribute.name() == bytes && attribute.set_value(ToUtf8(text).c_str()));
}

} // namespace Tessel
