/*
 * Checks the XML helpers on attributes: text survives escaping, bad names and absent elements
 * raise errors, and failed conversions report false. Most cases are tables of an input and its
 * expected result.
 */
#include "TestSupport.h"

#include <Toolset/XmlTools.h>

namespace Testing {

TEST(XmlTools, AnyTextReadsBackAsItWasSet)
{
    for (const wchar_t* text :
        {L"", L"<>&'\"", L"&amp;", L"&amp;quot;", L"&#9;&", L" a\t\r\n  b ", L"\u4E2D\U0001F600"}) {
        const CXmlText xml;
        CXMLElement(xml.Root()).SetAttribute(L"Text", text);
        EXPECT_EQ(GetUnescapedText(xml.Root().GetAttribute(L"Text")), text);
        // The first check reads the attribute from the same document; this one parses the written
        // text again, so it also covers the escaping in the output.
        EXPECT_EQ(GetUnescapedText(CXmlText(xml.Text()).Root().GetAttribute(L"Text")), text);
    }
}

TEST(XmlTools, NamesAndHandlesAreChecked)
{
    EXPECT_TRUE(IsValidXmlName(L"\u0416a1.-_"));
    for (const wchar_t* name : {L"", L"1a", L"a b", L"a&", L"a:b"}) {
        EXPECT_FALSE(IsValidXmlName(name)) << name;
    }

    const CXmlText xml;
    CXMLElement root = xml.Root();
    CXMLElement absent = root.GetChildByName(L"Absent");
    EXPECT_ERROR("InternalError XmlTools 228", root.SetAttribute(L"a b", L""));
    EXPECT_ERROR("InternalError XmlTools 229", absent.SetAttribute(L"a", L""));
    EXPECT_ERROR("InternalError XmlTools 253", absent.Children());
    EXPECT_ERROR("InternalError XmlTools 165", GetUnescapedText(root.GetAttribute(0)));
}

TEST(XmlTools, ABadNumberLeavesTheValue)
{
    const CXmlText xml("<a x='1.5'><b/><c/></a>");
    const CXMLElement root = xml.Root();
    int integer = 7;
    double real = 7;
    // "1.5" is no integer and y is absent, so both reads fail and integer keeps its 7.
    EXPECT_FALSE(root.GetAttributeValue(L"x", integer) || root.GetAttributeValue(L"y", integer));
    EXPECT_TRUE(root.GetAttributeValue(L"x", real));
    EXPECT_EQ(std::tuple(integer, real, root.GetChildrenCount()), std::tuple(7, 1.5, 2));
}

TEST(XmlTools, BitSetsAreListsOfIndices)
{
    // Reading stops at the first bad item but keeps the indices before it: '2, x, 4' gives {2} and
    // false. Indices from the limit of 10 upwards are skipped without failing, so 2000000000 and
    // 10 vanish while 3 and 9 stay.
    const std::tuple<const char*, bool, CDynamicBitSet> cases[] = {{"<a Set='1, 3, 5'/>", true, {1, 3, 5}},
        {"<a Set=''/>", true, {}}, {"<a Set='2, x, 4'/>", false, {2}}, {"<a Set='-1'/>", false, {}},
        {"<a/>", false, {}}, {"<a Set='3, 2000000000, 9, 10'/>", true, {3, 9}}};
    for (const auto& [text, isRead, expected] : cases) {
        // The 9 set beforehand must be gone even when the attribute is absent or unreadable.
        CDynamicBitSet set{9};
        EXPECT_EQ(LoadBitSet(CXmlText(text).Root(), set, 10), isRead) << text;
        EXPECT_EQ(set, expected) << text;
    }

    const CXmlText xml;
    CXMLElement root = xml.Root();
    StoreBitSet(root, {0, 40});
    EXPECT_THAT(xml.Text(), testing::HasSubstr("Set=\"0, 40\""));
}

TEST(XmlTools, QualityTexts)
{
    int quality = 0;
    // The infinities map to the ends of int, 0.5 becomes 512, and a tiny negative number becomes
    // 0.
    for (const auto& [text, expected] :
        {std::pair{L"+inf", INT_MAX}, {L"-inf", INT_MIN}, {L"-0.0001", 0}, {L"0.5", 512}}) {
        EXPECT_TRUE(StringToQuality(text, quality));
        EXPECT_EQ(quality, expected);
    }
    EXPECT_FALSE(StringToQuality(L"half", quality));
}

} // namespace Testing
