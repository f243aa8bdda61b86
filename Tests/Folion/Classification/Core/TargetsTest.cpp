/*
 * Checks how targets accept ids, how sets of targets overlap, and how both are stored in archives
 * and XML or read from an older integer form. A target lists ids and, when inverted, accepts all
 * others; its description joins the ids with semicolons and marks inversion with a leading ~. The
 * constants below are shared by several tests as input and as expected values. The last test
 * converts enumerations to and from text.
 */
#include "ModelSupport.h"

namespace Testing {

namespace {

const CClassificationTarget chart(L"Chart");
const CClassificationTarget notChart(L"Chart", true);
const CClassificationTarget notLogo(L"Logo", true);
// Given unsorted and with a duplicate, to show that ids are sorted and kept once.
const CClassificationTarget chartOrLogo(CArray<CUnicodeString>{L"Logo", L"Chart", L"Logo"});

CClassificationTarget fromXml(const std::string& attributes)
{
    CClassificationTarget target;
    target.Load(CXmlText("<t " + attributes + "/>").Root());
    return target;
}

// Packs the bits into an old record and returns the description read from it. The classifier name
// decides which table names the bits.
CUnicodeString oldTarget(const CUnicodeString& classifier, int bits, int version = 0)
{
    CClassificationTarget target;
    LoadBytes(CBytes().Small(version).Int(1).Int(bits).Byte(1).String("dropped"),
        [&](CArchive& archive) { target.LoadFromOldClassifier(archive, classifier); });
    return target.GetDescription();
}

} // namespace

TEST(Targets, AcceptTheirIdsOrAllOthers)
{
    EXPECT_EQ(chartOrLogo.GetDescription(), L"Chart;Logo");
    const CClassificationTargets targets{chart, chartOrLogo, notChart};
    // The first target that accepts the id wins, so Chart gives 0 although the second target lists
    // it too. Ids are case-sensitive: "chart" is accepted only by the inverted target.
    EXPECT_EQ(targets.GetTargetIndexAssociatedWith(L"Chart"), 0);
    EXPECT_EQ(targets.GetTargetIndexAssociatedWith(L"Logo"), 1);
    EXPECT_EQ(targets.GetTargetIndexAssociatedWith(L"chart"), 2);
    EXPECT_EQ((CClassificationTargets{CClassificationTarget(), notLogo}).GetTargetIndexAssociatedWith(L"Logo"), -1);
}

TEST(Targets, OverlapAndBinaryCase)
{
    // Two inverted targets overlap because both accept any third id. Only a target and its exact
    // inverse make the binary case, and adding an empty target ends it without creating an
    // overlap.
    const std::tuple<CClassificationTargets, bool, bool> cases[] = {{{notChart, notLogo}, true, false},
        {{chart, chartOrLogo}, true, false}, {{chart, notLogo}, true, false}, {{notChart, chart}, false, true},
        {{chart, notChart, CClassificationTarget()}, false, false}};
    for (const auto& [targets, overlap, isBinary] : cases) {
        EXPECT_EQ(CClassificationTarget::HasCommonId(targets), overlap);
        EXPECT_EQ(targets.IsBinaryTargetCase(), isBinary);
    }
}

TEST(Targets, StoredForms)
{
    const CBytes bytes = CBytes().Int(2).Small(1).Strings({"Chart", "Logo"}).Byte(0).Target("Logo", true);
    EXPECT_EQ(ToBytes(CClassificationTargets{chartOrLogo, notLogo}), bytes.Get());
    EXPECT_EQ(FromBytes<CClassificationTargets>(bytes), (CClassificationTargets{chartOrLogo, notLogo}));
    EXPECT_ERROR(BadArchive, FromBytes<CClassificationTarget>(CBytes().Small(0).Strings({}).Byte(0)));

    EXPECT_THAT(ToXml(notLogo), testing::HasSubstr(R"(Version="1" Description="~Logo" IsInverted="true")"));
    EXPECT_EQ(fromXml("Version='1' Description='~Logo' IsInverted='true'"), notLogo);
    // Empty and blank parts are dropped, spaces trimmed and duplicates merged, so this equals the
    // sorted pair. A higher version is accepted, a negative one is not.
    EXPECT_EQ(fromXml("Version='9' Description=';Logo;; ; Chart;Logo' IsInverted='false'"), chartOrLogo);
    EXPECT_ERROR("InternalError ClassificationTarget 131", fromXml("Description='' IsInverted='true'"));
    EXPECT_ERROR(XmlError, fromXml("Version='-1' Description='' IsInverted='true'"));
    EXPECT_ERROR(XmlError, fromXml("Version='1' IsInverted='true'"));
    EXPECT_ERROR(XmlError, fromXml("Version='1' Description='' IsInverted='maybe'"));
}

TEST(Targets, OldIntegersAreNamedByTheClassifier)
{
    // Each set bit names one value, and the names are then sorted. The same 0b100 is VertSeed for
    // one classifier and Hieroglyph for another.
    EXPECT_EQ(oldTarget(L"HieroglyphsFast", 0b11), L"~false;true");
    EXPECT_EQ(oldTarget(L"Pictures.PictureVsText", 0b1000'0001), L"~Seal;TextObject");
    EXPECT_EQ(oldTarget(L"", 0b10), L"~Cyrillic");
    EXPECT_EQ(oldTarget(L"SeedsLowRes", 0b100), L"~VertSeed");
    EXPECT_EQ(oldTarget(L"Symbols", 0b100), L"~Hieroglyph");
    // Classifier names are case-sensitive, so "seeds" finds no table; "Seeds" has one, but without
    // a name for bit 4.
    EXPECT_ERROR("InternalError ClassificationTarget 179", oldTarget(L"seeds", 1));
    EXPECT_ERROR("InternalError EnumTables 84", oldTarget(L"Seeds", 0b10000));
    EXPECT_ERROR(BadArchive, oldTarget(L"Seeds", 1, 1));
}

TEST(Enumerations, ConvertToAndFromText)
{
    EXPECT_EQ(UnicodeStr(TPageObject::Logo) + UnicodeStr(TFeatureType::UChar), L"Logouchar");
    auto language = HieroglyphicModelDefs::TLanguage::Other;
    EXPECT_TRUE(Value(L"korean", language));
    EXPECT_FALSE(Value(L"Latin", language));
    // The unknown name was refused without overwriting the value from the successful call before
    // it.
    EXPECT_EQ(language, HieroglyphicModelDefs::TLanguage::Korean);
    EXPECT_INTERNAL_ERROR(UnicodeStr(static_cast<TFeatureType>(3)));
}

} // namespace Testing
