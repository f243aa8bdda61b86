#include "ModelSupport.h"

namespace Testing {

using testing::ElementsAre;

namespace {

struct CRuler {};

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
    EXPECT_TRUE(copy.IsSubsetOf(set));
    EXPECT_FALSE(set.IsSubsetOf(copy));
    EXPECT_NE(set.Duplicate()->begin(), set.begin());
    EXPECT_EQ(*set.Duplicate(), set);

    // Sets of their own names, which are compared one by one.
    const CFeaturesSet sets[] = {{}, {L"A"}, {L"a"}, {L"AB"}, {L"BA"}, {L"A", L"B"}, {L"A", L"BC"}, {L"A", L"B", L"C"}};
    for (const CFeaturesSet& left : sets) {
        for (const CFeaturesSet& right : sets) {
            EXPECT_EQ(*left.Duplicate() == right, &left == &right) << left.Size() << " against " << right.Size();
        }
    }
}

TEST(FeaturesSet, InfosFollowTheNames)
{
    const CFeatureInfo length(
        L"Test", L"Length", L"The length", +[](const CRuler&) { return 2.5; });
    const CFeatureInfo mark(
        L"Test", L"Mark", L"The mark", +[](const CRuler&) { return 'x'; });
    EXPECT_EQ(CFeatureInfo::GetFeatureType(L"Test_Mark"), TFeatureType::Char);
    EXPECT_FALSE(CFeatureInfo::IsRegisteredFeatureName(L"test_mark"));
    EXPECT_EQ((length.GetCalculateFunction<double, CRuler>().Calculate({})), 2.5);
    EXPECT_INTERNAL_ERROR(mark.GetCalculateFunction<double, CRuler>());

    CFeaturesSet set{L"Test_Length"};
    EXPECT_EQ(set.GetFeatureInfo(0), &length);
    set[0] = L"Test_Mark";
    EXPECT_EQ(set.GetFeatureInfo(0), &mark);
    set = CFeaturesSet{L"Test_Length", L"Test_Unknown"};
    EXPECT_INTERNAL_ERROR(set.GetFeatureInfo(0));
    EXPECT_INTERNAL_ERROR(set.GetFeatureInfo(0)); // The failure left no half-filled cache.
}

TEST(FeaturesSet, ArchiveVersions)
{
    const CBytes current = CBytes().Small(3).Strings({"A", "B"});
    EXPECT_EQ(ToBytes(CFeaturesSet{L"A", L"B"}), current.Get());
    auto set = FromBytes<CFeaturesSet>(current);
    LoadBytes(CBytes().Small(2).Small(1).String("Dropped"), [&](CArchive& archive) { archive >> set; });
    EXPECT_EQ(set, (CFeaturesSet{L"A", L"B"}));
    EXPECT_ERROR("ERR_BAD_ARCHIVE_VERSION", FromBytes<CFeaturesSet>(CBytes().Small(1)));
}

TEST(ObjectFeatures, SubsetsByNameIndexAndBit)
{
    const CObjectFeatures features = MakeFeatures<char>({L"A", L"B", L"C"}, {5, 6, -1});
    const IFeaturesValues& values = *features.GetFeaturesValues();
    EXPECT_THAT(valuesOf<char>(*features.GetSubset({L"C", L"A"}).GetFeaturesValues()), ElementsAre(-1, 5));
    EXPECT_THAT(valuesOf<char>(*values.GetSubset(CDynamicBitSet{0, 2})), ElementsAre(5, -1));
    EXPECT_THAT(valuesOf<char>(*values.GetSubset(CArray<int>{1, 1, 1, 1})), ElementsAre(6, 6, 6, 6));

    EXPECT_INTERNAL_ERROR(features.GetSubset({L"D"}));
    EXPECT_INTERNAL_ERROR(values.GetSubset(CArray<int>{3}));
    EXPECT_INTERNAL_ERROR(values.GetSubset(CDynamicBitSet{3}));
    EXPECT_INTERNAL_ERROR(ValuesAs<unsigned char>(values));
    EXPECT_INTERNAL_ERROR(AsDoubleFeaturesValues(&values));
    EXPECT_INTERNAL_ERROR(CObjectFeatures(&values, {L"A"}));
    EXPECT_INTERNAL_ERROR(CObjectFeatures(nullptr, {}));
}

TEST(ObjectFeatures, ContainersAreStoredByNameAndKeepTheirSign)
{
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

TEST(ObjectFeatures, AreBuiltFromPairs)
{
    CTempObjectFeatures first;
    first.AddFeatureValue(L"A", 1);
    CTempObjectFeatures second;
    second.AddFeatureValue(L"B", 2);
    second.AddFeatureValues(first);
    EXPECT_INTERNAL_ERROR(second.AddFeatureValues(first));
    EXPECT_EQ(second.ToObjectFeatures().GetFeaturesSet(), (CFeaturesSet{L"B", L"A"}));
    EXPECT_THAT(valuesOf<double>(*second.ToObjectFeatures().GetFeaturesValues()), ElementsAre(2, 1));
}

} // namespace Testing
