/*
 * Reads, holds and writes an XML tree through pugixml. Load parses into a fresh tree, has
 * CFaultFinder refuse what the parser accepts, and only then replaces the old tree, so a failed
 * load leaves the document as it was. Elements handed out by GetRootElement and SetRootElement
 * merely point into the tree, so they must not be used after another load, a new root or the end
 * of the document.
 */
#include "XmlGrammar.h"

#include <Basalt/Archive.h>
#include <Tessel/Xml.h>

#include <pugixml.hpp>

namespace Tessel {

using namespace Bsl;

namespace {

// Finds what the parser lets through. It walks without recursion, so a tree of any depth is safe to check.
class CFaultFinder : public pugi::xml_tree_walker {
public:
    std::string Fault;

    // Returning false stops the walk and makes traverse return false. The root has depth 0, so
    // with a limit of N the depths 0 to N - 1 pass, the same bound that AppendChild keeps.
    bool for_each(pugi::xml_node& node) override
    {
        if (node.type() != pugi::node_element) {
            return true;
        }
        if (depth() >= MaxNestingDepth) {
            Fault = Format("elements nest deeper than {}", {MaxNestingDepth});
        } else if (depth() == 0 && std::exchange(hasRoot, true)) {
            Fault = "there is a second root element";
        } else {
            checkAttributes(node);
        }
        return Fault.empty();
    }

private:
    bool hasRoot = false;
    std::vector<std::string_view> names;

    // The views point into the tree, which the walk does not change. Sorting brings equal names
    // together: b, a, b becomes a, b, b, and one pass over neighbours finds the pair.
    void checkAttributes(pugi::xml_node node)
    {
        names.clear();
        for (const pugi::xml_attribute attribute : node.attributes()) {
            names.emplace_back(attribute.name());
            if (!IsXmlText(FromUtf8(attribute.value()))) {
                Fault = Format("the attribute {} of {} is not valid text", {attribute.name(), node.name()});
            }
        }
        std::ranges::sort(names);
        if (const auto twice = std::ranges::adjacent_find(names); twice != names.end()) {
            Fault = Format("{} has the attribute {} twice", {node.name(), *twice});
        }
    }
};

// Gathers the output, since an error of the file must not pass through pugixml.
struct CTextWriter : pugi::xml_writer {
    std::string Text;

    void write(const void* data, std::size_t size) override { Text.append(static_cast<const char*>(data), size); }
};

} // namespace

struct CXmlDocument::CTree : pugi::xml_document {};

// The special members are defined here because CTree is complete only from this point on, and
// deleting the tree needs the full type.
CXmlDocument::CXmlDocument() : tree(std::make_unique<CTree>()) {}
CXmlDocument::CXmlDocument(CXmlDocument&&) noexcept = default;
CXmlDocument& CXmlDocument::operator=(CXmlDocument&&) noexcept = default;
CXmlDocument::~CXmlDocument() = default;

void CXmlDocument::Load(CBaseFile& file)
{
    std::string text(file.BytesLeft(), '\0');
    text.resize(file.Read(text.data(), text.size()));

    auto loaded = std::make_unique<CTree>();
    // load_buffer parses a copy, so the newlines in text are still there to be counted for the
    // error message.
    const pugi::xml_parse_result result = loaded->load_buffer(text.data(), text.size());
    if (result.status == pugi::status_out_of_memory) {
        throw std::bad_alloc();
    }
    // Input without any element is accepted: GetRootElement then returns a null element, and Save
    // refuses the document.
    if (!result && result.status != pugi::status_no_document_element) {
        const auto line = 1 + std::ranges::count(std::string_view(text).substr(0, result.offset), '\n');
        ThrowCheckError(ERR_BAD_XML, file.Name(), "{} (line {})", {result.description(), line});
    }
    if (CFaultFinder finder; !loaded->traverse(finder)) {
        ThrowCheckError(ERR_BAD_XML, file.Name(), "{}", {finder.Fault});
    }
    tree = std::move(loaded);
}

void CXmlDocument::LoadFromFile(const CUnicodeString& path)
{
    CFile file(path, CFile::TMode::Read);
    Load(file);
}

void CXmlDocument::Save(CBaseFile& file) const
{
    Require(!GetRootElement().IsNull(), "the document has no root element");
    CTextWriter writer;
    // Printing a single element writes no declaration, so it is put in front by hand and must
    // agree with the encoding passed to print.
    writer.Text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    tree->document_element().print(writer, " ", pugi::format_default, pugi::encoding_utf8);
    file.Write(writer.Text.data(), writer.Text.size());
}

void CXmlDocument::SaveToFile(const CUnicodeString& path) const
{
    CFile file(path, CFile::TMode::Create);
    Save(file);
    file.Close();
}

CXmlElement CXmlDocument::GetRootElement() const
{
    return CXmlElement(tree->document_element().internal_object());
}

CXmlElement CXmlDocument::SetRootElement(std::wstring_view name)
{
    // The document node is not an element, so AppendChild counts depth 0 for it and the new root
    // passes the nesting check.
    tree->reset();
    return CXmlElement(tree->internal_object()).AppendChild(name);
}

} // namespace Tessel
