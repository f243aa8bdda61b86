/*
 * Covers plate models as members of a collection, as objects handed out by the manager, and the
 * engine and feature registries a caller can reach. The reference case supplies the model's XML,
 * which is added directly or saved to a collection file first. Lookups by name ignore case, while
 * element and feature names are compared exactly.
 */
#include "LogisticSample.h"

namespace Testing {

namespace {

CReferenceCase textLineCase()
{
    return OwnReferenceCase("graphical", "TextLine");
}

} // namespace

TEST(PlateModels, TheCollectionKeepsThemBesideTheClassifiers)
{
    CClassifiersCollection models;
    models.Add(MakeLogistic(L"A"));
    models.AddClassifierFromXML(textLineCase().File(".xml"));
    // The names of both kinds come out in one list, although the plate models have an array of
    // their own.
    EXPECT_EQ(NamesOf(models), "A TextLine");
    ASSERT_EQ(models.GetPlateModels().Size(), 1);
    EXPECT_EQ(models.GetPlateModel(L"textline"), models.GetPlateModels()[0]);
    // Rename and MoveTo find the model in any case, and the new name is stored as it was given.
    EXPECT_TRUE(models.Rename(L"TEXTLINE", L"Line"));
    CClassifiersCollection other;
    EXPECT_TRUE(models.MoveTo(L"line", other));
    EXPECT_EQ(NamesOf(models), "A");
    EXPECT_EQ(other.GetPlateModel(L"Line")->GetParams().Name, L"Line");
    EXPECT_TRUE(other.Remove(L"Line"));
    EXPECT_TRUE(other.GetPlateModels().IsEmpty());

    // The root element's name is compared exactly.
    const CTempFolder folder;
    // Both tags are changed, so the text stays well formed and the error can come only from the
    // root's name.
    WriteFile(folder / L"Model.xml",
        Replaced(Replaced(ReadFile(textLineCase().File(".xml")), "<PlateModel", "<plateModel"), "</PlateModel>",
            "</plateModel>"));
    EXPECT_ERROR(XmlError, models.AddClassifierFromXML(folder / L"Model.xml"));
    // The refused file has added nothing.
    EXPECT_EQ(NamesOf(models), "A");
}

TEST(PlateModels, TheManagerHandsThemOutForCopies)
{
    const CPatternsFolder patterns;
    {
        // The collection is gone before the manager is asked, so the model can come only from the
        // file.
        CClassifiersCollection models;
        models.AddClassifierFromXML(textLineCase().File(".xml"));
        models.SaveToFile(patterns / L"Lines.clc");
    }
    const CPlateModel* stored = CClassifiersManager::GetObjectW()->GetPlateModel(L"Lines", L"TEXTLINE");
    ASSERT_NE(stored, nullptr);
    EXPECT_TRUE(stored->WasInitialized());
    // The manager hands out a pointer to const, so the instance count is set on a copy and the
    // shared model stays as loaded.
    CPlateModel model = *stored;
    model.SetPlateInstancesCount(1);
    // The first answer of the reference case.
    EXPECT_NEAR(model.GetMarginalDistribution(L"Orientation", 0)[0], 0.14508528860841055, 1e-9);
    EXPECT_INTERNAL_ERROR(CClassifiersManager::GetObjectW()->GetPlateModel(L"Lines", L"Other"));
    // The manager outlives the test, while the patterns folder is local to it; the release keeps
    // "Lines" from being remembered by later tests.
    CClassifiersManager::ReleaseObject();
}

// A caller of the module walks the engines and reads the catalogue through the inline accessors, which reach the
// registries' heads in the module itself.
TEST(PlateModels, CallersReachTheRegistriesOfTheModule)
{
    std::vector<std::wstring> engines;
    for (const CInferenceEngineInfo* info = CInferenceEngineInfo::First(); info != nullptr; info = info->Next()) {
        engines.emplace_back(info->GetName());
    }
    // The order of the walk is checked too, not just the set of engines.
    EXPECT_THAT(engines, testing::ElementsAre(L"JunctionTreeInferenceEngine", L"EnumeratingInferenceEngineName"));
    EXPECT_EQ(CFeatureInfo::GetMap().Size(), 113);
    EXPECT_TRUE(CFeatureInfo::IsRegisteredFeatureName(L"Barcode_HB_DP_Disp"));
    EXPECT_FALSE(CFeatureInfo::IsRegisteredFeatureName(L"barcode_hb_dp_disp"));
}

} // namespace Testing
