#pragma once

#include <Basalt/File.h>

#include <memory>

namespace Tessel {

// The input is not an XML document that this library reads. The first text is the file's name.
inline constexpr Bsl::CError ERR_BAD_XML{L"ERR_BAD_XML"};

// A handle to an attribute, valid as long as its document. The null handle stands for an absent attribute.
class BSL_EXPORT CXmlAttribute {
public:
    CXmlAttribute() = default;

    bool IsNull() const { return node == nullptr; }
    Bsl::CUnicodeString GetName() const;
    // The text with the five characters < > & ' " as their named entities; character references are resolved.
    Bsl::CUnicodeString GetText() const;
    CXmlAttribute GetNextAttribute() const;

private:
    friend class CXmlElement;

    void* node = nullptr;

    explicit CXmlAttribute(void* node) : node(node) {}
};

// A handle to an element, valid as long as its document. The null handle stands for an absent element, and has no
// name, attributes or children. Names are compared exactly.
class BSL_EXPORT CXmlElement {
public:
    CXmlElement() = default;

    bool IsNull() const { return node == nullptr; }
    Bsl::CUnicodeString GetName() const;
    // The names from the root down to this element, as "/Root/Child[2]".
    Bsl::CUnicodeString GetPath() const;

    CXmlElement GetChildByName(std::wstring_view name) const;
    CXmlElement GetFirstChild() const;
    CXmlElement GetNextElement() const;
    // A name that XML does not allow, and nesting beyond Bsl::MaxNestingDepth, are internal errors.
    CXmlElement AppendChild(std::wstring_view name);

    int GetAttributesCount() const;
    CXmlAttribute GetAttribute(int index) const;
    CXmlAttribute GetAttribute(std::wstring_view name) const;
    // The text is plain, not escaped. One that XML cannot carry, such as a control character, is an internal error.
    void SetAttribute(std::wstring_view name, std::wstring_view text);

private:
    friend class CXmlDocument;

    void* node = nullptr;

    explicit CXmlElement(void* node) : node(node) {}
};

// A tree of elements with attributes, for one thread at a time. Text content, comments and the like are dropped.
class BSL_EXPORT CXmlDocument {
public:
    CXmlDocument();
    CXmlDocument(CXmlDocument&&) noexcept;
    CXmlDocument& operator=(CXmlDocument&&) noexcept;
    ~CXmlDocument();

    // Raises ERR_BAD_XML or a file error. Input without any element gives a document without a root.
    void Load(Bsl::CBaseFile& file);
    void LoadFromFile(const Bsl::CUnicodeString& path);
    // In UTF-8. An older file is replaced only by a complete new one.
    void Save(Bsl::CBaseFile& file) const;
    void SaveToFile(const Bsl::CUnicodeString& path) const;

    CXmlElement GetRootElement() const;
    // Replaces the whole tree by one empty element.
    CXmlElement SetRootElement(std::wstring_view name);

private:
    struct CTree;

    std::unique_ptr<CTree> tree;
};

} // namespace Tessel
