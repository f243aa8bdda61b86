/*
 * Checks that a collection keeps regressors apart from classifiers yet treats them alike when it
 * searches by name. No XML form exists for them, so the tests write the archive by hand: one
 * regressor goes into an old and a current collection layout, and is loaded directly or through
 * the manager. The tests then look at its predictions, its names and the loads that must fail.
 */
#include "LogisticSample.h"

namespace Testing {

namespace {

// A regressor named "Reg" whose one tree gives 3, or 5 when feature "B" is above 1.
CBytes regressorBytes()
{
    // The tree is a root with two leaves. The root tests feature 1, "B", against 1; the leaf with
    // 3 comes first and the leaf with 5 second, and each -1 stands where a leaf has no feature or
    // child.
    return CBytes()
        .NewClass("Folion.GradientBoostRegressor")
        .Small(1)
        .Params("Reg", {"A", "B"})
        .String("GradientBoostModel")
        .Small(0)
        .Int(1)
        .Int(3)
        .Int(1)
        .Double(1)
        .Int(1)
        .Int(2)
        .Int(-1)
        .Double(3)
        .Int(-1)
        .Int(-1)
        .Int(-1)
        .Double(5)
        .Int(-1)
        .Int(-1);
}

// A version 7 collection without classifiers and with the regressor.
CBytes collectionBytes(const std::string& regressors)
{
    // Seven zeros come before the regressors and two after them. The argument must bring its own
    // count, as oneRegressor does.
    return CBytes().Small(7).Int(0).Int(0).Int(0).Int(0).Int(0).Int(0).Int(0).Raw(regressors).Int(0).Int(0);
}

std::string current(const std::string& regressors)
{
    // One empty entry is two zeros, so seven zeros stand before the regressors here as well, but
    // six follow them instead of two.
    const std::string empty = CBytes().Int(0).Int(0);
    return CBytes()
        .Small(12)
        .Int(0)
        .Raw(empty)
        .Raw(empty)
        .Raw(empty)
        .Raw(regressors)
        .Raw(empty)
        .Raw(empty)
        .Raw(empty)
        .Get();
}

// A count of one, then the object with its class name. Both layouts take it unchanged.
const std::string oneRegressor = CBytes().Int(1).Raw(regressorBytes().Get());

} // namespace

TEST(Regressors, AreKeptInTheirOwnArray)
{
    CClassifiersCollection collection;
    LoadBytes(collectionBytes(oneRegressor), [&](CArchive& archive) { archive >> collection; });
    // The collection was read as version 7 and is written as version 12, with the regressor's
    // bytes unchanged.
    EXPECT_EQ(ToBytes(collection), current(oneRegressor));
    const IRegressor* regressor = collection.GetRegressor(L"REG");
    EXPECT_EQ(regressor->Predict(MakeFeatures({L"A", L"B"}, {0.0, 2.0})), 5);
    // The split is strict: a "B" of exactly 1 still gives 3.
    EXPECT_EQ(regressor->Predict(MakeFeatures({L"A", L"B"}, {0.0, 1.0})), 3);
    EXPECT_EQ(collection.GetRegressors().Size(), 1);
    // A regressor is not found as a classifier, even under its exact name.
    EXPECT_INTERNAL_ERROR(collection.GetClassifier(L"Reg"));

    // The name is searched in every kind.
    collection.Add(MakeLogistic(L"Model"));
    EXPECT_EQ(NamesOf(collection), "Model Reg");
    EXPECT_TRUE(collection.SetBasesNames(L"reg", {L"Other"}));
    EXPECT_EQ(regressor->GetParams().BasesNames, CArray<CUnicodeString>{L"Other"});
    // A classifier already has this name, and the rename still succeeds. The list of names then
    // shows it once, while the regressor is still found by its kind.
    EXPECT_TRUE(collection.Rename(L"Reg", L"Model"));
    EXPECT_EQ(NamesOf(collection), "Model");
    EXPECT_EQ(collection.GetRegressor(L"Model"), regressor);
    CClassifiersCollection target;
    EXPECT_TRUE(collection.MoveTo(L"Model", target));
    // The target returns the same address, so the move hands over the object itself and not a
    // copy.
    EXPECT_EQ(target.GetRegressor(L"model"), regressor);
    EXPECT_TRUE(target.Remove(L"Model"));
    EXPECT_TRUE(target.GetRegressors().IsEmpty());
}

TEST(Regressors, TheirArrayHoldsRegressorsAlone)
{
    CClassifiersCollection collection;
    const auto reload = [&](const std::string& regressors) {
        LoadBytes(collectionBytes(regressors), [&](CArchive& archive) { archive >> collection; });
    };
    // A null object, an object of another class and a negative count are each refused.
    EXPECT_ERROR(BadArchive, reload(CBytes().Int(1).Small(0)));
    EXPECT_ERROR(BadArchive, reload(CBytes().Int(1).Raw(ToBytes(MakeLogistic(L"Model")))));
    EXPECT_ERROR(BadArchive, reload(CBytes().Int(-1)));
}

TEST(Regressors, TheManagerHandsThemOut)
{
    const CPatternsFolder patterns;
    WriteFile(patterns / L"Regressors.clc", current(oneRegressor));
    const IRegressor* regressor = CClassifiersManager::GetObjectW()->GetRegressor(L"Regressors", L"reg");
    EXPECT_EQ(regressor->Predict(MakeFeatures({L"A", L"B"}, {0.0, 2.0})), 5);
    // Another letter case leads to the same object, not to a second load.
    EXPECT_EQ(CClassifiersManager::GetObjectW()->GetRegressor(L"Regressors", L"Reg"), regressor);
    EXPECT_INTERNAL_ERROR(CClassifiersManager::GetObjectW()->GetRegressor(L"Regressors", L"Other"));

    // They have no XML form, and the export leaves them out.
    const CTempFolder folder;
    CClassifiersCollection collection;
    // The test stops if the load fails, since the export of an empty collection would leave the
    // folder empty too.
    ASSERT_TRUE(collection.LoadFromFile(patterns / L"Regressors.clc"));
    collection.StoreClassifiersToXML(folder.Path(), L"Export");
    EXPECT_TRUE(folder.List().empty());
}

} // namespace Testing
