/*
 * Checks image classifiers as a kind of the collection, both those read from an old archive
 * version and those imported from XML. The old bytes are built by hand and loaded through the
 * manager and directly, and the classifiers are judged by the answers they give to small drawn
 * glyphs. The other test follows one imported classifier through search, renaming, moving, export
 * and import, mostly by comparing its address.
 */
#include "CjkPreprocessorModule.h"
#include "ImageSupport.h"
#include "LogisticSample.h"
#include "ModelSupport.h"
#include "OldImageClassifiers.h"

#include <Folion/Module/ClassifiersManager.h>

namespace Testing {

namespace {

// Version 4: no classifiers, no plate models, the old image classifiers, and the integers that version still held.
std::string oldCollection()
{
    // After the version come 0 classifiers and an empty array, 0, 0. The image classifiers are
    // size 2, index 0 with its record, index 1 with its record, and the size 2 again as the end
    // mark. The last 0, 0 is the empty array of integers.
    return CBytes()
        .Small(4)
        .Int(0)
        .Int(0)
        .Int(0)
        .Int(2)
        .Int(0)
        .Raw(OldImageClassifierRecord({.Version = 1, .Name = "Glyphs"}).Get())
        .Int(1)
        .Raw(OldImageClassifierRecord(
            {.Version = 0, .Name = "Symbols", .Preprocessor = COldImageClassifier::TPreprocessor::LaterMention})
                 .Get())
        .Int(2)
        .Int(0)
        .Int(0);
}

CUnicodeString classify(const CImageClassifier& classifier, const std::vector<std::string>& glyph)
{
    // One image goes in, and the first target of the result is taken as the answer.
    CArray<CClassificationTarget> result;
    classifier.Classify(CImageClassifier::CImages{CPixels::Draw(glyph).ToImage().Ptr()}, result);
    return result.First().GetDescription();
}

TEST(OldImageClassifiers, LoadThroughTheManagerAndClassifyGlyphs)
{
    const CPatternsFolder patterns;
    WriteFile(patterns / L"Old.clc", oldCollection());
    // The old records name a preprocessor of another module.
    EXPECT_INTERNAL_ERROR(CClassifiersManager::GetObjectW()->GetRleImageClassifier(L"Old", L"Glyphs"));

    // From here on the preprocessor is known, and the same request must succeed: the failed load
    // may leave nothing in the manager that blocks a second try.
    const CCjkPreprocessorModule cjk;
    const CClassifiersManager& manager = *CClassifiersManager::GetObjectW();
    const CImageClassifier& glyphs = *manager.GetRleImageClassifier(L"Old", L"glyphs");
    // A tall bar fills the height; its left or right edge stays in its half.
    const std::vector<std::string> left{"##....", "##....", "##....", "##....", "##....", "##...."};
    const std::vector<std::string> right{"....##", "....##", "....##", "....##", "....##", "....##"};
    EXPECT_EQ(classify(glyphs, left), L"Left");
    EXPECT_EQ(classify(glyphs, right), L"Right");
    const CImageClassifier& symbols = *manager.GetRleImageClassifier(L"Old", L"Symbols");
    // The same bar is Right to one classifier and VertWord to the other, which shows that the two
    // records were not mixed up.
    EXPECT_EQ(classify(symbols, right), L"VertWord");
    EXPECT_INTERNAL_ERROR(manager.GetRleImageClassifier(L"Old", L"Other"));

    CClassifiersCollection collection;
    LoadBytes(oldCollection(), [&](CArchive& archive) { collection.Serialize(archive); });
    ASSERT_EQ(collection.GetRleImageClassifiers().Size(), 2);
    EXPECT_EQ(collection.GetRleImageClassifiers()[0]->GetName(), L"Glyphs");
    EXPECT_EQ(collection.GetRleImageClassifiers()[1]->GetName(), L"Symbols");
    CArray<CUnicodeString> names;
    collection.ExtractAllClassifiersNames(names);
    EXPECT_EQ(names, (CArray<CUnicodeString>{L"Glyphs", L"Symbols"}));
    // Stored today, they take the current record.
    CClassifiersCollection again;
    LoadBytes(ToBytes(collection), [&](CArchive& archive) { again.Serialize(archive); });
    EXPECT_EQ(classify(*again.GetRleImageClassifier(L"Symbols"), left), L"HorzWord");

    // The manager holds models loaded from this test's folder, so it is released while the folder
    // and the preprocessor's module still exist. The references taken from it must not be used
    // after this.
    CClassifiersManager::ReleaseObject();
}

TEST(ImageClassifiers, AreAKindOfTheCollection)
{
    CClassifiersCollection collection;
    collection.AddClassifierFromXML(OwnReferenceCase("network", "NoHiddenLayers").File(".xml"));
    const CImageClassifier* imported = collection.GetRleImageClassifier(L"nohiddenlayers");
    EXPECT_EQ(imported->GetTargets().Size(), 3);
    // A classifier of the same name comes first in every search by name.
    collection.Add(MakeLogistic(L"NoHiddenLayers"));
    EXPECT_EQ(NamesOf(collection), "NoHiddenLayers NoHiddenLayers");
    // One call removes one model, the logistic one that the search meets first; the image
    // classifier of the same name stays and is what the next calls by name reach.
    EXPECT_TRUE(collection.Remove(L"NoHiddenLayers"));
    EXPECT_EQ(collection.GetRleImageClassifier(L"NoHiddenLayers"), imported);
    EXPECT_TRUE(collection.SetBasesNames(L"NoHiddenLayers", {L"Other"}));
    EXPECT_EQ(imported->GetBasesNames(), CArray<CUnicodeString>{L"Other"});
    EXPECT_TRUE(collection.Rename(L"NoHiddenLayers", L"Shapes"));
    CClassifiersCollection target;
    EXPECT_TRUE(collection.MoveTo(L"shapes", target));
    // The move hands over the object itself and makes no copy, so the address is the same in the
    // new collection.
    EXPECT_EQ(target.GetRleImageClassifier(L"Shapes"), imported);
    EXPECT_TRUE(collection.GetRleImageClassifiers().IsEmpty());

    // Exported under its name, and imported again in the place of the model of that name.
    const CTempFolder folder;
    target.StoreClassifiersToXML(folder.Path(), L"Export");
    EXPECT_EQ(folder.List(), std::vector<std::string>{"Export.Shapes.xml"});
    target.AddClassifierFromXML(folder / L"Export.Shapes.xml");
    // Still one classifier, but a new object: the import replaced the old one and did not add a
    // second. The bases names set earlier come back from the XML file.
    ASSERT_EQ(target.GetRleImageClassifiers().Size(), 1);
    EXPECT_NE(target.GetRleImageClassifier(L"Shapes"), imported);
    EXPECT_EQ(target.GetRleImageClassifier(L"Shapes")->GetBasesNames(), CArray<CUnicodeString>{L"Other"});
}

} // namespace

} // namespace Testing
