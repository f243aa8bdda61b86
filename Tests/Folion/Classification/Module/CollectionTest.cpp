#include "LogisticSample.h"

namespace Testing {

namespace {

struct Collection : testing::Test {
    CClassifiersCollection Models;

    Collection()
    {
        for (const wchar_t* name : {L"A", L"B", L"C"}) {
            Models.Add(MakeLogistic(name));
        }
    }
};

} // namespace

TEST_F(Collection, FindsAndReplacesWithoutRegardToCase)
{
    const CPtr<IClassifier> model = MakeLogistic(L"b");
    Models.Add(model);
    EXPECT_EQ(NamesOf(Models), "A b C");
    EXPECT_EQ(Models.GetClassifier(L"B"), model);
    EXPECT_EQ(ErrorTextOf([&] { Models.GetClassifier(L"Foo"); }),
        "Internal error (ClassifiersCollection, line 593): no model is named \"Foo\"");
    EXPECT_ERROR("InternalError ClassifiersCollection 640", Models.Add(static_cast<IClassifier*>(nullptr)));
}

TEST_F(Collection, RenamingRemovesTheModelInTheWay)
{
    const IClassifier* third = Models.GetClassifier(L"C");
    EXPECT_TRUE(Models.Rename(L"c", Models.GetClassifier(L"A")->GetParams().Name));
    EXPECT_TRUE(Models.Rename(L"B", L"b"));
    EXPECT_FALSE(Models.Rename(L"Foo", L"A"));
    EXPECT_EQ(NamesOf(Models), "b A");
    EXPECT_EQ(Models.GetClassifier(L"A"), third);
}

TEST_F(Collection, MovingNeverLosesAModel)
{
    CClassifiersCollection other;
    EXPECT_TRUE(Models.MoveTo(L"a", Models));
    EXPECT_TRUE(Models.MoveTo(L"b", other));
    EXPECT_FALSE(Models.MoveTo(L"b", other));
    EXPECT_EQ(NamesOf(Models) + ", " + NamesOf(other), "C A, B");
    EXPECT_TRUE(Models.Remove(L"c"));
    EXPECT_FALSE(Models.Remove(L"c") || Models.HasClassifier(L"C"));
}

TEST_F(Collection, BasesNames)
{
    CArray<CUnicodeString> bases;
    EXPECT_FALSE(Models.SetBasesNames(L"Foo", {L"X"}) || Models.GetBasesNames(L"Foo", bases));
    EXPECT_TRUE(Models.SetBasesNames(L"b", {L"X", L"Y"}) && Models.GetBasesNames(L"B", bases));
    EXPECT_EQ(bases, (CArray<CUnicodeString>{L"X", L"Y"}));
    EXPECT_ERROR("InternalError ClassifiersCollection 730", Models.GetBasesNames(L"B", bases));
}

TEST_F(Collection, OnlyExactlyEqualNamesAreInvalid)
{
    Models.GetClassifiersRW().Add(MakeLogistic(L"a"));
    EXPECT_TRUE(Models.IsValid());
    Models.GetClassifiersRW().Add(MakeLogistic(L"A"));
    EXPECT_FALSE(Models.IsValid());
}

} // namespace Testing
