/*
 * Checks the sets of feature names, the values that go with them and the builder that makes both
 * from pairs. A set looks up the infos of its names on demand and keeps them, so many checks ask
 * for an info, change the names and ask again. The features registered here live in local
 * variables, since an info has to exist while its name is looked up.
 */
#include "ModelSupport.h"

namespace Testing {

using testing::ElementsAre;

namespace {

struct CRuler {};

// Copies the values out, so the result does not depend on the container, which is often a
// temporary. ValuesAs refuses a type other than the stored one.
template<class T>
std::vector<T> valuesOf(const IFeaturesValues& values)
{
    const std::span<const T> span = ValuesAs<T>(values);
    return {span.begin(), span.end()};
}

} // namespace

TEST(FeaturesSet, CopiesAreIndependentAndOrderMatters)
{
    const CFeaturesSet set{L"A", L"B"};
    CFeaturesSet copy = set;
    copy[0] = L"B";
    EXPECT_EQ(set, (CFeaturesSet{L"A", L"B"}));
    EXPECT_NE(set, (CFeaturesSet{L"B", L"A"}));
    EXPECT_EQ(copy.Find(L"B"), 0);
    // The copy is now B, B. Each of its names occurs in set, but A is missing the other way round.
    EXPECT_TRUE(copy.IsSubsetOf(set));
    EXPECT_FALSE(set.IsSubsetOf(copy));
    EXPECT_NE(set.Duplicate()->begin(), set.begin());
    EXPECT_EQ(*set.Duplicate(), set);

    // Sets of their own names, which are compared one by one.
    const CFeaturesSet sets[] = {{}, {L"A"}, {L"a"}, {L"AB"}, {L"BA"}, {L"A", L"B"}, {L"A", L"BC"}, {L"A", L"B", L"C"}};
    for (const CFeaturesSet& left : sets) {
        for (const CFeaturesSet& right : sets) {
            // Duplicate has storage of its own, so equality cannot be decided by shared storage
            // and the names themselves have to be compared.
            EXPECT_EQ(*left.Duplicate() == right, &left == &right) << left.Size() << " against " << right.Size();
        }
    }
}

TEST(FeaturesSet, InfosFollowTheNames)
{
    // The plus turns the lambda into a function pointer, from which the constructor can tell the
    // object type and the value type.
    const CFeatureInfo length(
        L"Test", L"Length", L"The length", +[](const CRuler&) { return 2.5; });
    const CFeatureInfo mark(
        L"Test", L"Mark", L"The mark", +[](const CRuler&) { return 'x'; });
    EXPECT_EQ(CFeatureInfo::GetFeatureType(L"Test_Mark"), TFeatureType::Char);
    // Names are compared with regard to case.
    EXPECT_FALSE(CFeatureInfo::IsRegisteredFeatureName(L"test_mark"));
    EXPECT_EQ(CFeatureInfo::GetGroupName(L"Test_Mark"), L"Test");
    EXPECT_INTERNAL_ERROR(CFeatureInfo::GetGroupName(L"Test_Unknown"));
    EXPECT_INTERNAL_ERROR(CFeatureInfo::GetFeatureType(L"Test_Unknown"));
    EXPECT_EQ((length.GetCalculateFunction<double, CRuler>().Calculate({})), 2.5);
    EXPECT_INTERNAL_ERROR(mark.GetCalculateFunction<double, CRuler>());

    CFeaturesSet set{L"Test_Length"};
    EXPECT_EQ(set.GetFeatureInfo(0), &length);
    // Writing through the index must drop the infos already looked up, or the old one would be
    // returned.
    set[0] = L"Test_Mark";
    EXPECT_EQ(set.GetFeatureInfo(0), &mark);
    set = CFeaturesSet{L"Test_Length", L"Test_Unknown"};
    // Name 0 is known, but the infos are looked up for the whole set together, so the unknown
    // second name makes this fail too.
    EXPECT_INTERNAL_ERROR(set.GetFeatureInfo(0));
    EXPECT_INTERNAL_ERROR(set.GetFeatureInfo(0)); // The failure left no half-filled cache.
}

TEST(FeaturesSet, EveryChangeOfTheNamesRenewsTheInfos)
{
    const CFeatureInfo length(
        L"Test", L"Length", L"The length", +[](const CRuler&) { return 2.5; });
    const CFeatureInfo mark(
        L"Test", L"Mark", L"The mark", +[](const CRuler&) { return 'x'; });
    const CXmlText xml("<FeaturesSet><Item CompactName='Test_Mark'/><Other CompactName='Test_Length'/></FeaturesSet>");
    const CBytes names = CBytes().Strings({"Test_Mark"});
    const CFeaturesSet marked{L"Test_Mark"};

    // One entry for each way to change the names. A new method that changes them belongs here as
    // well.
    const std::pair<const char*, std::function<void(CFeaturesSet&)>> changes[] = {
        {"Add", [](CFeaturesSet& set) { set.Add(L"Test_Mark"); }},
        {"Add of names",
            [](CFeaturesSet& set) {
                set.Add(CArray<CUnicodeString>{L"Test_Mark", L"Test_Length"});
            }},
        {"DeleteAll", [](CFeaturesSet& set) { set.DeleteAll(); }},
        {"indexing", [](CFeaturesSet& set) { set[0] = L"Test_Mark"; }},
        {"assignment", [&](CFeaturesSet& set) { set = marked; }},
        {"Load", [&](CFeaturesSet& set) { set.Load(xml.Root()); }},
        {"Serialize", [&](CFeaturesSet& set) { LoadBytes(names, [&](CArchive& archive) { set.Serialize(archive); }); }},
        {"operator>>",
            [&](CFeaturesSet& set) {
                // The operator expects the version in front of the names, while Serialize above
                // starts directly with them.
                LoadBytes(CBytes().Small(3).Raw(names.Get()), [&](CArchive& archive) { archive >> set; });
            }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        CFeaturesSet set{L"Test_Length"};
        // Fills the cache first; without this the change would have nothing outdated to renew.
        ASSERT_EQ(set.GetFeatureInfo(0), &length);
        change(set);
        // Makes sure that the change had an effect, since otherwise the old infos would be right.
        ASSERT_NE(set, CFeaturesSet{L"Test_Length"});
        int index = 0;
        for (const CUnicodeString& featureName : set) {
            EXPECT_EQ(set.GetFeatureInfo(index++), CFeatureInfo::GetMap().Get(featureName));
        }
        // The index is one past the end. After DeleteAll the loop above does nothing and this asks
        // an empty set for index 0.
        EXPECT_INTERNAL_ERROR(set.GetFeatureInfo(set.Size()));
    }
}

TEST(FeaturesSet, EmptySetsAndMissingNames)
{
    const CFeaturesSet empty;
    const CFeaturesSet set{L"A", L"B", L"A"};
    EXPECT_EQ(empty, CFeaturesSet());
    EXPECT_TRUE(empty.IsSubsetOf(set));
    EXPECT_TRUE(empty.IsSubsetOf(empty));
    EXPECT_FALSE(set.IsSubsetOf(empty));
    EXPECT_EQ(set.Find(L"A"), 0);
    EXPECT_EQ(set.Find(L"a"), NotFound);

    // The 7 must disappear even when there is nothing to look up.
    CArray<int> indices{7};
    CalcIndicesArray(set, empty, indices);
    EXPECT_TRUE(indices.IsEmpty());
    CalcIndicesArray(set, {L"B", L"A"}, indices);
    // B stands at 1. A stands at 0 and at 2, and the first place counts.
    EXPECT_EQ(indices, (CArray<int>{1, 0}));
    EXPECT_INTERNAL_ERROR(CalcIndicesArray(set, {L"C"}, indices));
}

TEST(FeaturesSet, ArchiveVersions)
{
    const CBytes current = CBytes().Small(3).Strings({"A", "B"});
    EXPECT_EQ(ToBytes(CFeaturesSet{L"A", L"B"}), current.Get());
    auto set = FromBytes<CFeaturesSet>(current);
    // The content of version 2 is read and dropped, so the set keeps the names it had.
    LoadBytes(CBytes().Small(2).Small(1).String("Dropped"), [&](CArchive& archive) { archive >> set; });
    EXPECT_EQ(set, (CFeaturesSet{L"A", L"B"}));
    EXPECT_ERROR("ERR_BAD_ARCHIVE_VERSION", FromBytes<CFeaturesSet>(CBytes().Small(1)));
}

TEST(ObjectFeatures, SubsetsByNameIndexAndBit)
{
    const CObjectFeatures features = MakeFeatures<char>({L"A", L"B", L"C"}, {5, 6, -1});
    const IFeaturesValues& values = *features.GetFeaturesValues();
    // Names and indices give the values in the order asked for, bits in rising order.
    EXPECT_THAT(valuesOf<char>(*features.GetSubset({L"C", L"A"}).GetFeaturesValues()), ElementsAre(-1, 5));
    EXPECT_THAT(valuesOf<char>(*values.GetSubset(CDynamicBitSet{0, 2})), ElementsAre(5, -1));
    // Indices may repeat, so a subset can be larger than its source.
    EXPECT_THAT(valuesOf<char>(*values.GetSubset(CArray<int>{1, 1, 1, 1})), ElementsAre(6, 6, 6, 6));

    EXPECT_INTERNAL_ERROR(features.GetSubset({L"D"}));
    // There are three values, so 3 is the first index past the end.
    EXPECT_INTERNAL_ERROR(values.GetSubset(CArray<int>{3}));
    EXPECT_INTERNAL_ERROR(values.GetSubset(CDynamicBitSet{3}));
    // The types must match exactly: char values are not handed out as unsigned char or double.
    EXPECT_INTERNAL_ERROR(ValuesAs<unsigned char>(values));
    EXPECT_INTERNAL_ERROR(AsDoubleFeaturesValues(&values));
    // Three values need three names. Null values are refused even with no names, and a default
    // object has no values to take a subset of.
    EXPECT_INTERNAL_ERROR(CObjectFeatures(&values, {L"A"}));
    EXPECT_INTERNAL_ERROR(CObjectFeatures(nullptr, {}));
    EXPECT_INTERNAL_ERROR(CObjectFeatures().GetSubset({}));
}

TEST(ObjectFeatures, ContainersAreStoredByNameAndKeepTheirSign)
{
    // The byte 0xFF is -1 in the signed container and 255 in the unsigned one, so the class name
    // in the archive decides how the same bytes are read.
    for (const auto& [name, expected] :
        {std::pair{"Folion.CharSimpleFeaturesValues", -1.f}, {"Folion.UCharSimpleFeaturesValues", 255.f}}) {
        const CBytes bytes = CBytes().NewClass(name).Int(2).Byte(0).Byte(0xFF);
        const auto values = FromBytes<CPtr<IFeaturesValues>>(bytes);
        EXPECT_EQ(values->ToFloatVector(), (Lattix::CFloatVector{0, expected}));
        EXPECT_EQ(values->ToSparseVector().GetValue(1), expected);
        EXPECT_EQ(ToBytes(values), bytes.Get());
    }
    EXPECT_EQ(CreateObject<ISimpleFeaturesValues<double>>(L"Folion.DoubleSimpleFeaturesValues")->GetBuffer(), nullptr);
}

TEST(ObjectFeatures, EmptyContainers)
{
    const CBytes bytes = CBytes().NewClass("Folion.DoubleSimpleFeaturesValues").Int(0);
    const auto values = FromBytes<CPtr<IFeaturesValues>>(bytes);
    EXPECT_EQ(values->Size(), 0);
    // An empty container has no buffer, so code that uses the pointer must look at the size first.
    EXPECT_EQ(CheckCast<const ISimpleFeaturesValues<double>>(values.Ptr())->GetBuffer(), nullptr);
    EXPECT_EQ(ToBytes(values), bytes.Get());
    // A negative count has to be refused as a bad archive before it is used as a size.
    EXPECT_ERROR(
        BadArchive, FromBytes<CPtr<IFeaturesValues>>(CBytes().NewClass("Folion.CharSimpleFeaturesValues").Int(-1)));

    const CObjectFeatures features = MakeFeatures<double>({L"A", L"B"}, {5, 6});
    EXPECT_EQ(features.GetFeaturesValues()->GetSubset(CDynamicBitSet())->Size(), 0);
    EXPECT_EQ(features.GetSubset({}).GetFeaturesValues()->Size(), 0);

    // A builder without pairs gives an empty container and not a missing one, unlike a default
    // CObjectFeatures.
    const CObjectFeatures none = CTempObjectFeatures().ToObjectFeatures();
    EXPECT_TRUE(none.GetFeaturesSet().IsEmpty());
    EXPECT_EQ(none.GetFeaturesValues()->Size(), 0);
}

TEST(ObjectFeatures, AreBuiltFromPairs)
{
    CTempObjectFeatures first;
    first.AddFeatureValue(L"A", 1);
    CTempObjectFeatures second;
    second.AddFeatureValue(L"B", 2);
    second.AddFeatureValues(first);
    // A is already there from the line before. The refused call must leave the pairs as they were,
    // which the next two checks confirm.
    EXPECT_INTERNAL_ERROR(second.AddFeatureValues(first));
    EXPECT_EQ(second.ToObjectFeatures().GetFeaturesSet(), (CFeaturesSet{L"B", L"A"}));
    EXPECT_THAT(valuesOf<double>(*second.ToObjectFeatures().GetFeaturesValues()), ElementsAre(2, 1));
}

// A builder that is moved from keeps its pairs: it still builds them and still refuses their names.
TEST(ObjectFeatures, AMovedBuilderKeepsItsPairs)
{
    CTempObjectFeatures source;
    source.AddFeatureValue(L"A", 1);
    source.AddFeatureValue(L"B", 2);
    CTempObjectFeatures built(std::move(source));
    CTempObjectFeatures assigned;
    assigned.AddFeatureValue(L"C", 3);
    // The pair of C has to go, as an assignment replaces the pairs and does not add to them.
    assigned = std::move(source);
    // source has been moved from twice and is still checked like the others: moving has to act as
    // copying here.
    for (CTempObjectFeatures* builder : {&source, &built, &assigned}) {
        EXPECT_EQ(builder->ToObjectFeatures().GetFeaturesSet(), (CFeaturesSet{L"A", L"B"}));
        EXPECT_THAT(valuesOf<double>(*builder->ToObjectFeatures().GetFeaturesValues()), ElementsAre(1, 2));
        // Shows that the record of used names came along with the pairs.
        EXPECT_INTERNAL_ERROR(builder->AddFeatureValue(L"B", 4));
    }
}

} // namespace Testing
