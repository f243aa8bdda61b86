#include "AllKinds.h"
#include "LogisticSample.h"

namespace Testing {

namespace {

// A collection of every kind as it was first written, which the code of today must read, and write exactly.
CUnicodeString frozenFile()
{
    return FromUtf8(FOLION_TESTS_DIR "/Folion/Classification/Module/Frozen/AllKinds.clc");
}

} // namespace

TEST(CollectionOfAllKinds, IsSavedLoadedAndSavedAgainToTheSameBytes)
{
    const std::unique_ptr<CClassifiersCollection> made = MakeCollectionOfAllKinds();
    ASSERT_TRUE(made->IsValid());
    const std::string answers = AnswersOf(*made);
    const CTempFolder folder;
    made->SaveToFile(folder / L"All.clc");

    CClassifiersCollection loaded;
    ASSERT_TRUE(loaded.LoadFromFile(folder / L"All.clc"));
    EXPECT_EQ(AnswersOf(loaded), answers);
    loaded.SaveToFile(folder / L"Again.clc");
    EXPECT_EQ(ReadFile(folder / L"Again.clc"), ReadFile(folder / L"All.clc"));

    // What the file of today holds, the frozen file must hold too; a new form must keep reading it.
    const std::string today = ReadFile(folder / L"All.clc");
    if (ReadFile(frozenFile()) != today) {
        WriteFile(FromUtf8(FOLION_TESTS_DIR "/../build/AllKinds.clc"), today);
        ADD_FAILURE() << "the collection is no longer written as it was; today's file is build/AllKinds.clc";
    }
    CClassifiersCollection old;
    ASSERT_TRUE(old.LoadFromFile(frozenFile()));
    EXPECT_EQ(AnswersOf(old), answers);
}

TEST(CollectionOfAllKinds, FindsTheNetworkOfANameInTheOrderOfTheKinds)
{
    const std::unique_ptr<CClassifiersCollection> models = MakeCollectionOfAllKinds();
    EXPECT_EQ(
        NamesOf(*models), "Logistic Svm Boost Bayes Clusters TwoLevel TextLine Glyphs Tasks Ink Boxes Regressor Lines");
    const auto network = [&](const wchar_t* name) { return models->FindCnnWrapper(name); };
    EXPECT_EQ(network(L"boxes"), models->GetObjectsLocators()[0]);
    EXPECT_EQ(network(L"INK"), models->GetImageToImageClassifiers()[0]);
    EXPECT_EQ(network(L"Lines"), models->GetSegLinksNetModels()[0]);
    // The image classifier's body is the module's own network; the other kinds have no network to give.
    for (const wchar_t* name : {L"Glyphs", L"Tasks", L"Logistic", L"Regressor", L"TextLine", L"Unknown"}) {
        EXPECT_EQ(network(name), nullptr) << ToUtf8(name);
    }

    // A text-segment model may bear the name of a model of another kind, and only its network is found for it.
    auto* segments = new CSegLinksNetModel(L"Logistic", {}, 1, 200, {8});
    models->Add(segments);
    EXPECT_EQ(network(L"logistic"), segments);
    EXPECT_TRUE(models->IsValid());
    // A locator may not, and comes before a text-segment model.
    auto* locator = new CObjectsOnImageLocator(L"Logistic", {}, nullptr);
    models->Add(locator);
    EXPECT_EQ(network(L"logistic"), locator);
    EXPECT_FALSE(models->IsValid());
    EXPECT_TRUE(models->Remove(L"Logistic") && models->Remove(L"Logistic"));
    EXPECT_EQ(network(L"logistic"), segments);
    EXPECT_TRUE(models->IsValid());
    // The image classifier ends the search, though its body has no network; a classifier without one is not valid.
    models->Add(new CImageToImageClassifier(L"glyphs", {}, {CClassificationTarget(L"1")}));
    EXPECT_EQ(network(L"Glyphs"), nullptr);
    EXPECT_FALSE(models->IsValid());
}

TEST(CollectionOfAllKinds, ExportsTheKindsWithAnXmlFormAlone)
{
    const std::unique_ptr<CClassifiersCollection> models = MakeCollectionOfAllKinds();
    // A gradient-boosting classifier has no XML form, and refuses to be written in one.
    const CTempFolder refused;
    EXPECT_INTERNAL_ERROR(models->StoreClassifiersToXML(refused.Path(), L"Models"));
    ASSERT_TRUE(models->Remove(L"Boost"));

    const CTempFolder folder;
    models->StoreClassifiersToXML(folder.Path(), L"Models");
    EXPECT_THAT(folder.List(),
        testing::UnorderedElementsAre("Models.Logistic.xml", "Models.Svm.xml", "Models.Bayes.xml",
            "Models.Clusters.xml", "Models.TwoLevel.xml", "Models.TextLine.xml", "Models.Glyphs.xml"));
}

TEST(CollectionOfAllKinds, ComesFromTheManager)
{
    const CPatternsFolder patterns;
    MakeCollectionOfAllKinds()->SaveToFile(patterns / L"All.clc");
    const CClassifiersManager& manager = *CClassifiersManager::GetObjectW();
    const CObjectFeatures object = MakeFeatures(AllKindsFeatures, {1.0, 2.0});
    // The hand-computed score of the logistic model: -0.25 + 0.5·1 - 1·2.
    const IClassifier& logistic = *manager.GetClassifier(L"All", L"LOGISTIC");
    EXPECT_EQ(
        logistic.EstimateProbability(object, logistic.GetTargetIndexAssociatedWith(L"Yes")), LogisticQuality(-1.75));
    // X above 1 gives 2, Y above 0 adds 0.75.
    EXPECT_DOUBLE_EQ(
        manager.GetRegressor(L"All", L"regressor")->Predict(MakeFeatures(AllKindsFeatures, {1.5, 0.5})), 2.75);
    EXPECT_EQ(manager.GetRleImageClassifier(L"All", L"Glyphs")->GetBasesNames(), (CArray<CUnicodeString>{L"Drawn"}));
    EXPECT_NE(manager.GetPlateModel(L"All", L"TextLine"), nullptr);
    EXPECT_EQ(manager.GetMultiTaskImageClassifier(L"All", L"tasks")->GetTasks().Size(), 2);
    EXPECT_EQ(manager.GetImageToImageClassifier(L"All", L"INK")->GetTargets().Size(), 2);
    EXPECT_EQ(manager.GetObjectsOnImageLocator(L"All", L"Boxes")->GetName(), L"Boxes");
    EXPECT_EQ(manager.GetSegLinksNetModel(L"All", L"Lines")->GetScaleSize(0), 8);
    CClassifiersManager::ReleaseObject();
}

} // namespace Testing
