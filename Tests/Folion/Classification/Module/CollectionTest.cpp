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

// Puts plate models of the given names at the end of the collection's array, as they are, without Add.
std::vector<CPlateModel*> addPlateModels(CClassifiersCollection& models, std::initializer_list<const wchar_t*> names)
{
    std::vector<CPlateModel*> added;
    for (const wchar_t* name : names) {
        auto model = std::make_unique<CPlateModel>();
        model->GetParamsRW().Name = name;
        added.push_back(models.GetPlateModelsRW().Add(std::move(model)));
    }
    return added;
}

std::vector<CPlateModel*> plateModelsOf(CClassifiersCollection& models)
{
    std::vector<CPlateModel*> held;
    for (int index = 0; index < models.GetPlateModels().Size(); ++index) {
        held.push_back(models.GetPlateModelsRW()[index]);
    }
    return held;
}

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

// A collection of plate models, whose blocks are counted: a model deleted would free some.
class OwningArrays : public testing::Test {
protected:
    CCountingManager Memory;
    const CMemoryManagerSwitcher Switcher{&Memory};
    CClassifiersCollection Models;
};

// An owning array given a model that it holds keeps it where it is and deletes nothing, also when an earlier model
// bears the same name, which would otherwise give way to it and leave it held twice.
TEST_F(OwningArrays, AModelThatTheyHoldIsAddedWithoutChange)
{
    const std::vector<CPlateModel*> held = addPlateModels(Models, {L"P", L"Q", L"q"});
    const int blocks = Memory.BlocksInUse;
    for (const int index : {0, 2, 1}) {
        Models.Add(held[index]);
        ASSERT_EQ(Memory.BlocksInUse, blocks) << index;
    }
    EXPECT_EQ(plateModelsOf(Models), held);
    EXPECT_EQ(NamesOf(Models), "P Q q");
}

// Moved into its own collection, a model of an owning array goes to the end of its array, and nothing is deleted.
TEST_F(OwningArrays, AModelMovedIntoItsOwnCollectionGoesToTheEnd)
{
    const std::vector<CPlateModel*> held = addPlateModels(Models, {L"P", L"Q", L"R"});
    const int blocks = Memory.BlocksInUse;
    EXPECT_TRUE(Models.MoveTo(L"p", Models));
    EXPECT_EQ(Memory.BlocksInUse, blocks);
    EXPECT_EQ(plateModelsOf(Models), (std::vector{held[1], held[2], held[0]}));
    EXPECT_EQ(NamesOf(Models), "Q R P");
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
