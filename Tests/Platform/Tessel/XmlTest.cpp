/*
 * Pins what the XML classes write, how they resolve entities, which documents they refuse and how
 * deep elements may nest.
 */
#include "TestSupport.h"

namespace Testing {

using testing::HasSubstr;

namespace {

// All opening tags come first, then all closing ones: a depth of 2 gives <a><a></a></a>.
std::string nested(int depth)
{
    std::string text;
    for (const char* tag : {"<a>", "</a>"}) {
        for (int i = 0; i < depth; ++i) {
            text += tag;
        }
    }
    return text;
}

} // namespace

TEST(Xml, WritesWellFormedUtf8)
{
    const CXmlText xml;
    xml.Root().AppendChild(L"Child").SetAttribute(L"Text", L"<\"\u00E9&\t\r\n");
    // Tab and line breaks must be written as references, because an XML parser turns literal ones
    // in an attribute into spaces.
    EXPECT_EQ(xml.Text(),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Root>\n"
        " <Child Text=\"&lt;&quot;\xC3\xA9&amp;&#09;&#13;&#10;\" />\n</Root>\n");

    EXPECT_INTERNAL_ERROR(xml.Root().SetAttribute(L"Text", L"\1"));
    EXPECT_INTERNAL_ERROR(xml.Root().SetAttribute(L"-Name", L""));
}

TEST(Xml, TextKeepsTheNamedEntitiesAndResolvesReferences)
{
    const CXmlText xml("<a t='&amp;lt; &#38;&#x41;&#9;>'>text<!-- note --><b/>more<c/></a>");
    // The text comes back still escaped: &#38; becomes &amp; and not a bare ampersand, while
    // &#x41; and &#9; become the characters themselves.
    EXPECT_EQ(xml.Root().GetAttribute(L"t").GetText(), L"&amp;lt; &amp;A\t&gt;");
    EXPECT_EQ(xml.Root().GetFirstChild().GetNextElement().GetPath(), L"/a/c");
}

TEST(Xml, DamagedDocumentsAreRefused)
{
    for (const char* text : {"<a>", "<a></b>", "<a/><b/>", "<a x='1' x='2'/>", "<a x='\xFF'/>", "<a x='&#1;'/>"}) {
        EXPECT_ERROR("ERR_BAD_XML", CXmlText(text)) << text;
    }
    EXPECT_THAT(ErrorTextOf([] { CXmlText("<a>\n\n<b x=></a>"); }), HasSubstr("(line 3)"));
    EXPECT_TRUE(CXmlText("<!-- nothing -->").Root().IsNull());
}

TEST(Xml, NestingIsLimitedBothWays)
{
    EXPECT_ERROR("ERR_BAD_XML", CXmlText(nested(1001)));
    EXPECT_ERROR("ERR_BAD_XML", CXmlText(nested(200'000)));

    // The new child makes level 1000, which is allowed, and a child of that would be level 1001.
    const CXmlText xml(nested(999));
    Tessel::CXmlElement deepest = xml.Root();
    while (!deepest.GetFirstChild().IsNull()) {
        deepest = deepest.GetFirstChild();
    }
    deepest = deepest.AppendChild(L"a");
    EXPECT_INTERNAL_ERROR(deepest.AppendChild(L"a"));
    EXPECT_ERROR("", CXmlText(xml.Text()));
}

} // namespace Testing
